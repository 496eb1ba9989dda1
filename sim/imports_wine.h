#pragma once
// What the stand-in sees of the plugin's calls into the system under Wine: the plugin's import
// slots of a few functions lead through the stand-in, which prints the call as the x86 stand-in
// does and hands it to the system's function.
#include <windows.h>

namespace sim {

// Points the module's import slots that hold function at replacement instead.
void redirect_import(HMODULE module, void* function, void* replacement);
// The system's export of library, as the type it has.
template <typename Function>
Function system_function(const char* library, const char* name) {
  return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA(library), name)));
}

// The plugin's pointer moves (cursor lines) and shell opens (shell-open lines).
void watch_plugin_pointer(HMODULE plugin);
void watch_plugin_shell(HMODULE plugin);

}  // namespace sim
