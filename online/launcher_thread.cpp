#include "online/launcher_thread.h"

#include "core/game_window.h"

std::atomic<u32> detected_realm{0};
std::atomic<u8> on_europe{0};
std::atomic<u8> thread_started{0};

namespace {
constexpr u32 pass_ms = 500;
}

// The ladder passes come with the ladder client; until then the thread keeps the lifetime it
// will have: it ends once the game window, after it was found, is gone.
unsigned PLAT_CALLBACK launcher_thread_main(void*) {
  thread_started = 1;
  while (!(window_found != 0 && game_window_exists() == nullptr)) plat::sleep_ms(pass_ms);
  return 0;
}

void realm_prescan() {}
u32 realm_detect() { return 0; }
