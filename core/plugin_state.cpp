#include "core/plugin_state.h"

plat::ModuleHandle module_handle = nullptr;
plat::ProcessHandle game_process = nullptr;
char game_directory[260] = {};
char log_path[260] = {};
std::atomic<u32> log_enabled{0};
std::atomic<u32> patches_installed{0};
