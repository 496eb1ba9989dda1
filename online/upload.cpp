#include "online/upload.h"

u32 wgtour_game = 0;
u32 game_number = 0;
char upload_path[260] = "";

namespace {
plat::CriticalSection game_state_lock;
}

void wgt_game_lock_init() { plat::critical_section_init(&game_state_lock); }

// The notices and the upload come with the upload client.
void wgtour_game_start() { game_number = 0; }
void wgtour_game_result(u32) {}
void upload_start(u32, const char*) {}
