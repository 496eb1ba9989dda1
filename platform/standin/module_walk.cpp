// The stand-in's PSAPI and Tool Help module walks: they report the libraries really loaded in
// its process (the dynamic linker's list), so a library that a test or starcraft-sim loads is
// seen as the game's walk would see it. A module's handle is its base address, as on Windows.
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/module_walk.h"
#include "platform/standin/paths.h"
#include "platform/standin/stand_in.h"

namespace {

// One library as the walks report it. handle is the load bias plus the lowest PT_LOAD address, and
// size runs from there to the highest segment end. path is the linker's name for the library, or
// the executable's path for the unnamed program entry.
struct LoadedModule {
  plat::ModuleHandle handle;
  u32 size;
  std::string path;
};

// The length that module_file_name returns bounds the string, so no terminator is needed; a length
// of 0 gives an empty path.
std::string executable_path() {
  char path[4096];
  u32 length = plat::module_file_name(nullptr, path, sizeof path);
  return std::string(path, length);
}

// Callback for dl_iterate_phdr; returning 0 keeps the walk going. Example: PT_LOAD segments at 0x0
// (memsz 0x1000) and 0x2000 (memsz 0x500) give low 0 and high 0x2500, so size is 0x2500 and the
// handle is dlpi_addr.
int add_module(struct dl_phdr_info* info, std::size_t, void* data) {
  auto* modules = static_cast<std::vector<LoadedModule>*>(data);
  std::uintptr_t low = ~static_cast<std::uintptr_t>(0), high = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& segment = info->dlpi_phdr[i];
    if (segment.p_type != PT_LOAD) continue;
    low = std::min<std::uintptr_t>(low, segment.p_vaddr);
    high = std::max<std::uintptr_t>(high, segment.p_vaddr + segment.p_memsz);
  }
  // high stays 0 when there is no PT_LOAD segment, and such an entry is skipped.
  if (high == 0) return 0;
  std::string path = info->dlpi_name != nullptr ? info->dlpi_name : "";
  if (path.empty()) {
    // An unnamed entry is taken for the program only when nothing has been collected yet; later
    // unnamed entries are dropped.
    if (!modules->empty()) return 0;  // only the program itself has no name
    path = executable_path();
  }
  modules->push_back({reinterpret_cast<plat::ModuleHandle>(info->dlpi_addr + low), static_cast<u32>(high - low), path});
  return 0;
}

// Each call walks the linker's list afresh, so libraries loaded or unloaded since the last call
// are reflected.
std::vector<LoadedModule> loaded_modules() {
  std::vector<LoadedModule> modules;
  ::dl_iterate_phdr(add_module, &modules);
  return modules;
}

// Only the handle that current_process returns counts. Any other handle makes the PSAPI calls here
// fail with 0.
bool is_this_process(plat::ProcessHandle process) { return process == plat::current_process(); }

// Copies at most size - 1 characters and terminates, as the system's name queries do.
u32 copy_name(char* out, u32 size, const char* name) {
  // A size of 0 writes nothing. Example: "game.exe" with size 5 copies "game" plus the terminator
  // and returns 4.
  if (size == 0) return 0;
  u32 length = static_cast<u32>(std::min<std::size_t>(std::strlen(name), size - 1));
  std::memcpy(out, name, length);
  out[length] = '\0';
  return length;
}

// ---- PSAPI ---------------------------------------------------------------------------------------

i32 enum_processes(u32* process_ids, u32 bytes, u32* bytes_returned) {
  if (process_ids == nullptr || bytes_returned == nullptr) return 0;
  *bytes_returned = 0;
  if (bytes >= sizeof(u32)) {
    process_ids[0] = static_cast<u32>(::getpid());
    *bytes_returned = sizeof(u32);
  }
  return 1;
}

i32 enum_process_modules(plat::ProcessHandle process, plat::ModuleHandle* modules, u32 bytes, u32* bytes_needed) {
  if (!is_this_process(process) || bytes_needed == nullptr) return 0;
  std::vector<LoadedModule> loaded = loaded_modules();
  *bytes_needed = static_cast<u32>(loaded.size() * sizeof(plat::ModuleHandle));
  std::size_t room = modules != nullptr ? bytes / sizeof(plat::ModuleHandle) : 0;
  for (std::size_t i = 0; i < loaded.size() && i < room; ++i) modules[i] = loaded[i].handle;
  return 1;
}

u32 get_module_base_name(plat::ProcessHandle process, plat::ModuleHandle module, char* name, u32 size) {
  if (!is_this_process(process) || name == nullptr) return 0;
  std::vector<LoadedModule> loaded = loaded_modules();
  if (loaded.empty()) return 0;
  // A null module means the program, which is the first entry of the walk.
  if (module == nullptr) return copy_name(name, size, stand_in::base_name(loaded.front().path.c_str()));
  for (const LoadedModule& candidate : loaded)
    if (candidate.handle == module) return copy_name(name, size, stand_in::base_name(candidate.path.c_str()));
  // A handle that matches no loaded library gives 0.
  return 0;
}

// ---- Tool Help -----------------------------------------------------------------------------------

struct Snapshot {
  // A copy of the module list taken when the snapshot opens; next is the cursor that module32_next
  // advances.
  std::vector<LoadedModule> modules;
  std::size_t next = 0;
};
std::mutex snapshots_mutex;
// Only handles in this set are accepted, so closed or foreign handles are rejected by snapshot_of
// and never dereferenced.
std::set<Snapshot*> open_snapshots;

Snapshot* snapshot_of(plat::SystemHandle handle) {
  auto* snapshot = static_cast<Snapshot*>(handle);
  return open_snapshots.count(snapshot) != 0 ? snapshot : nullptr;
}

i32 module_entry(plat::SystemHandle handle, plat::ModuleEntry32* entry, bool first) {
  std::lock_guard lock(snapshots_mutex);
  Snapshot* snapshot = snapshot_of(handle);
  // As in Tool Help, the caller must set entry->size to at least the structure's size.
  if (snapshot == nullptr || entry == nullptr || entry->size < sizeof(plat::ModuleEntry32)) return 0;
  // module32_first restarts the cursor. Past the end, every call returns 0 until the next first
  // call.
  if (first) snapshot->next = 0;
  if (snapshot->next >= snapshot->modules.size()) return 0;
  const LoadedModule& module = snapshot->modules[snapshot->next++];
  entry->module_id = 1;
  entry->process_id = static_cast<u32>(::getpid());
  entry->global_usage = entry->process_usage = 0xFFFF;
  entry->base_address = static_cast<u8*>(module.handle);
  entry->base_size = module.size;
  entry->module = module.handle;
  // Both names are truncated to their fields, each with a terminator.
  copy_name(entry->module_name, sizeof entry->module_name, stand_in::base_name(module.path.c_str()));
  copy_name(entry->exe_path, sizeof entry->exe_path, module.path.c_str());
  return 1;
}

i32 module32_first(plat::SystemHandle snapshot, plat::ModuleEntry32* entry) { return module_entry(snapshot, entry, true); }
i32 module32_next(plat::SystemHandle snapshot, plat::ModuleEntry32* entry) { return module_entry(snapshot, entry, false); }

// The stand-in's process is the game's: its executable path.
i32 query_full_process_image_name(plat::ProcessHandle process, u32, char* path, u32* size) {
  if (!is_this_process(process) || path == nullptr || size == nullptr) return 0;
  char full[plat::MAX_PATH_];
  u32 length = plat::module_file_name(nullptr, full, sizeof full);
  // On success *size receives the length without the terminator, so the buffer needs room for
  // length + 1.
  if (length == 0 || length >= sizeof full || length >= *size) return 0;  // ERROR_INSUFFICIENT_BUFFER
  std::memcpy(path, full, length + 1);
  *size = length;
  return 1;
}

u32 get_module_file_name_ex(plat::ProcessHandle process, plat::ModuleHandle module, char* path, u32 size) {
  // Only the null module, meaning the program, is answered; any named module gives 0.
  if (!is_this_process(process) || module != nullptr || path == nullptr) return 0;
  return plat::module_file_name(nullptr, path, size);
}

// Name-to-function tables that add_system_library makes visible under the given library names.
const stand_in::LibraryFunction psapi_functions[] = {
    {"GetModuleFileNameExA", reinterpret_cast<void*>(get_module_file_name_ex)},
    {"EnumProcesses", reinterpret_cast<void*>(enum_processes)},
    {"EnumProcessModules", reinterpret_cast<void*>(enum_process_modules)},
    {"GetModuleBaseNameA", reinterpret_cast<void*>(get_module_base_name)},
};
const stand_in::LibraryFunction toolhelp_functions[] = {
    {"Module32First", reinterpret_cast<void*>(module32_first)},
    {"Module32Next", reinterpret_cast<void*>(module32_next)},
    {"QueryFullProcessImageNameA", reinterpret_cast<void*>(query_full_process_image_name)},
};

// The system offers them from the start.
[[maybe_unused]] const bool registered = [] {
  // Runs during static initialisation through the lambda, so the functions exist before any code
  // looks them up.
  stand_in::add_system_library("PSAPI.DLL", psapi_functions, std::size(psapi_functions));
  stand_in::add_system_library("Kernel32.DLL", toolhelp_functions, std::size(toolhelp_functions));
  return true;
}();

}  // namespace

namespace stand_in {

// Only module snapshots are served, and process id 0 means the caller's own process. The module
// walk runs before the lock is taken. The snapshot stays in open_snapshots until it is closed or
// reset.
void* module_snapshot_open(u32 flags, u32 process_id) {
  if ((flags & plat::TH32CS_SNAPMODULE_) == 0) return nullptr;
  if (process_id != 0 && process_id != static_cast<u32>(::getpid())) return nullptr;
  auto* snapshot = new Snapshot{loaded_modules()};
  std::lock_guard lock(snapshots_mutex);
  open_snapshots.insert(snapshot);
  return snapshot;
}

// An unknown or already closed handle gives false, so a second close deletes nothing.
bool module_snapshot_close(void* handle) {
  std::lock_guard lock(snapshots_mutex);
  Snapshot* snapshot = snapshot_of(handle);
  if (snapshot == nullptr) return false;
  open_snapshots.erase(snapshot);
  delete snapshot;
  return true;
}

// The number of snapshots not yet closed, which lets a test check that every one was closed.
u32 open_module_snapshots() {
  std::lock_guard lock(snapshots_mutex);
  return static_cast<u32>(open_snapshots.size());
}

// Frees every open snapshot. Handles still held afterwards are rejected because they are no longer
// in the set.
void reset_module_walk() {
  std::lock_guard lock(snapshots_mutex);
  for (Snapshot* snapshot : open_snapshots) delete snapshot;
  open_snapshots.clear();
}

}  // namespace stand_in
