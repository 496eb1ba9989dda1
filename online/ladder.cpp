#include "online/ladder.h"

#include "core/game_window.h"
#include "platform/platform.h"

u32 detected_realm = 0;
u32 wgtour_login_switch = 0;
u32 launcher_enabled = 0;

namespace {
plat::CriticalSection connection_lock;
plat::CriticalSection game_state_lock;
constexpr u32 pass_ms = 500;
}  // namespace

void wgt_connection_lock_init() { plat::critical_section_init(&connection_lock); }
void wgt_game_lock_init() { plat::critical_section_init(&game_state_lock); }

// The ladder passes come with the ladder client; until then the thread keeps the lifetime it
// will have: it ends once the game window, after it was found, is gone.
unsigned PLAT_CALLBACK launcher_thread_main(void*) {
  while (!(window_found != 0 && game_window_exists() == nullptr)) plat::sleep_ms(pass_ms);
  return 0;
}

// The game announcement comes with the ladder client.
void wgtour_game_start() {}

void wgt_shutdown() { detected_realm = 0; }
