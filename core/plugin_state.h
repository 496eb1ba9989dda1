#pragma once
// Process-wide state of the plugin's life in the game process (all zero until set).
#include "platform/platform.h"

extern plat::ModuleHandle module_handle;
extern plat::ProcessHandle game_process;
extern char game_directory[260];  // the game's folder with its trailing backslash
extern char log_path[260];
extern volatile u32 log_enabled;
extern volatile u32 patches_installed;
