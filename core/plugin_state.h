#pragma once
// Process-wide state of the plugin's life in the game process (all zero until set).
#include <atomic>

#include "platform/platform.h"

extern plat::ModuleHandle module_handle;
extern plat::ProcessHandle game_process;
extern char game_directory[260];  // the game's folder with its trailing backslash
extern char log_path[260];
// Set at start-up, read by every thread that prints.
extern std::atomic<u32> log_enabled;
extern std::atomic<u32> patches_installed;
