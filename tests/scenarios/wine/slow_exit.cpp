// A library that the game loads in place of the plugin and that, when the process ends, takes
// 3 s in its detach: StarCraft.exe must report that its process outlived the exit's limit.
#include <windows.h>

#include <cstring>

#include "core/loader_patch.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void* process_ending) {
  if (reason == DLL_PROCESS_DETACH && process_ending != nullptr) Sleep(3000);
  return TRUE;
}

extern "C" __declspec(dllexport) void QPLGetName(char* out) { std::strcpy(out, "Slow exit"); }
extern "C" __declspec(dllexport) int QPLGetBuildversion() { return 1; }
extern "C" __declspec(dllexport) int QPLGetStarcraftBuild() { return 7; }
extern "C" __declspec(dllexport) bool ApplyPatch(plat::ProcessHandle process) { return loader_patch_apply(process); }
