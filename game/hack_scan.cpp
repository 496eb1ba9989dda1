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

bool psapi_walk(plat::LibraryHandle psapi, const HackName* list, u32 count) {
  // EnumProcesses is not needed for the game's own process, but belongs to the interface.
  auto enum_processes = lookup<plat::EnumProcessesFn>(psapi, "EnumProcesses");
  auto enum_process_modules = lookup<plat::EnumProcessModulesFn>(psapi, "EnumProcessModules");
  auto get_module_base_name = lookup<plat::GetModuleBaseNameAFn>(psapi, "GetModuleBaseNameA");
  if (enum_processes == nullptr || enum_process_modules == nullptr || get_module_base_name == nullptr) {
    plat::library_free(psapi);
    return false;
  }
  plat::ModuleHandle modules[module_table_entries];
  u32 bytes = 0;
  if (enum_process_modules(game_process, modules, sizeof modules, &bytes) == 0 || bytes < sizeof modules[0])
    return false;
  // The system reports the bytes all modules need; the table holds the first 1024.
  u32 reported = bytes / static_cast<u32>(sizeof modules[0]);
  if (reported > module_table_entries) reported = module_table_entries;
  for (u32 i = 0; i < reported; ++i) {
    // Room for a whole base name (255 characters), so that this walk sees the names Tool Help
    // sees; the byte behind it stays 0 where the system does not terminate a cut name.
    char name[hack_name_size + 1] = {};
    if (get_module_base_name(game_process, modules[i], name, hack_name_size) == 0) continue;
    if (hack_name_listed(name, list, count)) return true;
  }
  return false;
}

bool toolhelp_walk(const HackName* list, u32 count) {
  plat::LibraryHandle kernel = plat::library_load("Kernel32.DLL");
  if (kernel == nullptr) return false;
  auto create_snapshot = lookup<plat::CreateToolhelp32SnapshotFn>(kernel, "CreateToolhelp32Snapshot");
  auto module_first = lookup<plat::Module32FirstFn>(kernel, "Module32First");
  auto module_next = lookup<plat::Module32NextFn>(kernel, "Module32Next");
  auto close_handle = lookup<plat::CloseHandleFn>(kernel, "CloseHandle");
  if (create_snapshot == nullptr || module_first == nullptr || module_next == nullptr || close_handle == nullptr)
    return false;
  plat::SystemHandle snapshot = create_snapshot(plat::TH32CS_SNAPMODULE_, 0);
  if (snapshot == plat::invalid_handle_value() || snapshot == nullptr) return false;
  plat::ModuleEntry32 entry{};
  entry.size = sizeof entry;
  bool hit = false;
  for (i32 more = module_first(snapshot, &entry); more != 0; more = module_next(snapshot, &entry)) {
    entry.module_name[sizeof entry.module_name - 1] = '\0';
    if (hack_name_listed(entry.module_name, list, count)) {
      hit = true;
      break;
    }
  }
  close_handle(snapshot);
  return hit;
}

}  // namespace

bool hack_scan() { return hack_scan_for(hack_list.names, hack_list.count); }

bool hack_scan_for(const HackName* list, u32 count) {
  if (game_process == nullptr) return false;
  if (plat::LibraryHandle psapi = plat::library_load("PSAPI.DLL")) return psapi_walk(psapi, list, count);
  return toolhelp_walk(list, count);
}
