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

// Set once each, at the plugin's start-up, before the threads that read them start.
void plugin_module_set(plat::ModuleHandle module);
void game_process_set(plat::ProcessHandle process);
void log_enable();
// The patch installer has run, whatever it achieved.
void patches_installed_mark();
