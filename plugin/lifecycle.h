#pragma once
// The plugin's life in the game process: start-up at process attach, tear-down at detach.
#include "platform/platform.h"

enum : u32 {
  DLL_DETACH = 0,
  DLL_ATTACH = 1,
  DLL_THREAD_ATTACH = 2,
  DLL_THREAD_DETACH = 3,
};

// The library entry point's work; returns the entry point's answer. process_ending: the
// entry point's third argument was not null at the detach (ExitProcess, not FreeLibrary).
bool plugin_entry(plat::ModuleHandle instance, u32 reason, bool process_ending);
unsigned PLAT_CALLBACK watcher_thread(void* unused);
