#include "core/plugin_state.h"

plat::ModuleHandle module_handle = nullptr;
plat::ProcessHandle game_process = nullptr;
char game_directory[260] = {};
char log_path[260] = {};
std::atomic<u32> log_enabled{0};
std::atomic<u32> patches_installed{0};

void plugin_module_set(plat::ModuleHandle module) { module_handle = module; }
void game_process_set(plat::ProcessHandle process) { game_process = process; }
void log_enable() { log_enabled = 1; }
void patches_installed_mark() { patches_installed = 1; }
