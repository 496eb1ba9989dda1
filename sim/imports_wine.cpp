#include "sim/imports_wine.h"

#include <string>

#include "sim/world.h"

namespace sim {

namespace {

using SetCursorPosFunction = BOOL(WINAPI*)(int, int);
SetCursorPosFunction system_set_cursor_pos = nullptr;

BOOL WINAPI set_cursor_pos_seen(int x, int y) {
  say("cursor " + std::to_string(x) + " " + std::to_string(y));
  return system_set_cursor_pos(x, y);
}

}  // namespace

void redirect_import(HMODULE module, void* function, void* replacement) {
  auto* base = reinterpret_cast<unsigned char*>(module);
  auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  // A module with no import directory has no slots to change.
  if (imports.VirtualAddress == 0) return;
  for (auto* library = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); library->Name != 0;
       ++library) {
    // FirstThunk holds the resolved addresses, so they compare directly against function; a zero
    // slot ends each library's list.
    for (auto* slot = reinterpret_cast<IMAGE_THUNK_DATA32*>(base + library->FirstThunk); slot->u1.Function != 0; ++slot) {
      if (slot->u1.Function != reinterpret_cast<DWORD>(function)) continue;
      DWORD old = 0;
      // The slot's page may be read-only: it is made writable for this one write, then given back
      // its old protection.
      VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
      slot->u1.Function = reinterpret_cast<DWORD>(replacement);
      VirtualProtect(slot, sizeof *slot, old, &old);
    }
  }
}

void watch_plugin_pointer(HMODULE plugin) {
  system_set_cursor_pos = system_function<SetCursorPosFunction>("user32.dll", "SetCursorPos");
  redirect_import(plugin, reinterpret_cast<void*>(system_set_cursor_pos), reinterpret_cast<void*>(set_cursor_pos_seen));
}

}  // namespace sim
