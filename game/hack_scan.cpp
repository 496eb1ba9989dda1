// Walks the modules of the game process with PSAPI, or with Tool Help where PSAPI is missing;
// every system function is looked up by name at run time. Failures mean "no hit", silently.
#include "game/hack_scan.h"

#include "core/plugin_state.h"
#include "core/text.h"
#include "platform/dynamic.h"
#include "platform/module_walk.h"

namespace {

constexpr u32 module_table_entries = 1024;

template <typename Function>
Function lookup(plat::LibraryHandle library, const char* name) {
  return reinterpret_cast<Function>(plat::library_symbol(library, name));
}

// The walks' system functions, looked up at the first scan and kept: a load each scan would
// take one more reference and a pass through the loader lock every time. Only the game's
// thread scans.
struct Walks {
  bool looked_up = false;
  bool psapi_present = false;  // PSAPI loaded: its walk alone, as on every NT system
  plat::EnumProcessModulesFn enum_process_modules = nullptr;
  plat::GetModuleBaseNameAFn get_module_base_name = nullptr;
  plat::CreateToolhelp32SnapshotFn create_snapshot = nullptr;
  plat::Module32FirstFn module_first = nullptr;
  plat::Module32NextFn module_next = nullptr;
  plat::CloseHandleFn close_handle = nullptr;
};
Walks walks;

void look_up_walks() {
  walks = Walks{};
  walks.looked_up = true;
  if (plat::LibraryHandle psapi = plat::library_load("PSAPI.DLL")) {
    walks.psapi_present = true;
    // EnumProcesses is not needed for the game's own process, but belongs to the interface.
    auto enum_processes = lookup<plat::EnumProcessesFn>(psapi, "EnumProcesses");
    walks.enum_process_modules = lookup<plat::EnumProcessModulesFn>(psapi, "EnumProcessModules");
    walks.get_module_base_name = lookup<plat::GetModuleBaseNameAFn>(psapi, "GetModuleBaseNameA");
    if (enum_processes == nullptr || walks.enum_process_modules == nullptr || walks.get_module_base_name == nullptr) {
      walks.enum_process_modules = nullptr;
      plat::library_free(psapi);
    }
    return;
  }
  plat::LibraryHandle kernel = plat::library_load("Kernel32.DLL");
  if (kernel == nullptr) return;
  walks.create_snapshot = lookup<plat::CreateToolhelp32SnapshotFn>(kernel, "CreateToolhelp32Snapshot");
  walks.module_first = lookup<plat::Module32FirstFn>(kernel, "Module32First");
  walks.module_next = lookup<plat::Module32NextFn>(kernel, "Module32Next");
  walks.close_handle = lookup<plat::CloseHandleFn>(kernel, "CloseHandle");
  if (walks.create_snapshot == nullptr || walks.module_first == nullptr || walks.module_next == nullptr ||
      walks.close_handle == nullptr) {
    walks.create_snapshot = nullptr;
    plat::library_free(kernel);
  }
}

bool psapi_walk(const HackName* list, u32 count) {
  if (walks.enum_process_modules == nullptr) return false;
  plat::ModuleHandle modules[module_table_entries];
  u32 bytes = 0;
  if (walks.enum_process_modules(game_process, modules, sizeof modules, &bytes) == 0 || bytes < sizeof modules[0])
    return false;
  // The system reports the bytes all modules need; the table holds the first 1024.
  u32 reported = bytes / static_cast<u32>(sizeof modules[0]);
  if (reported > module_table_entries) reported = module_table_entries;
  for (u32 i = 0; i < reported; ++i) {
    // Room for a whole base name (255 characters), so that this walk sees the names Tool Help
    // sees; the byte behind it stays 0 where the system does not terminate a cut name.
    char name[hack_name_size + 1] = {};
    if (walks.get_module_base_name(game_process, modules[i], name, hack_name_size) == 0) continue;
    if (hack_name_listed(name, list, count)) return true;
  }
  return false;
}

bool toolhelp_walk(const HackName* list, u32 count) {
  if (walks.create_snapshot == nullptr) return false;
  plat::SystemHandle snapshot = walks.create_snapshot(plat::TH32CS_SNAPMODULE_, 0);
  if (snapshot == plat::invalid_handle_value() || snapshot == nullptr) return false;
  plat::ModuleEntry32 entry{};
  entry.size = sizeof entry;
  bool hit = false;
  for (i32 more = walks.module_first(snapshot, &entry); more != 0; more = walks.module_next(snapshot, &entry)) {
    entry.module_name[sizeof entry.module_name - 1] = '\0';
    if (hack_name_listed(entry.module_name, list, count)) {
      hit = true;
      break;
    }
  }
  walks.close_handle(snapshot);
  return hit;
}

}  // namespace

bool hack_scan() { return hack_scan_for(hack_list.names, hack_list.count); }

bool hack_scan_for(const HackName* list, u32 count) {
  if (game_process == nullptr) return false;
  if (!walks.looked_up) look_up_walks();
  return walks.psapi_present ? psapi_walk(list, count) : toolhelp_walk(list, count);
}

void hack_scan_forget() { walks = Walks{}; }
