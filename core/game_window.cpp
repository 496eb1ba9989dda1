#include "core/game_window.h"

plat::WindowHandle game_window = nullptr;
volatile u8 window_found = 0;

namespace {
constexpr char game_window_class[] = "SWarClass";
constexpr u32 search_pause_ms = 350;
constexpr u32 max_failed_searches = 100;
u32 find_attempts = 0;
}  // namespace

plat::WindowHandle game_window_exists() { return plat::window_find(game_window_class, nullptr); }

// Looks for the game window every 350 ms, giving up the search after 101 failures.
unsigned event_manager_thread(void*) {
  while (window_found == 0) {
    plat::sleep_ms(search_pause_ms);
    if (game_window != nullptr) {
      window_found = 1;
    } else if (find_attempts <= max_failed_searches) {
      game_window = game_window_exists();
      ++find_attempts;
      if (game_window != nullptr) find_attempts = 0;
    }
  }
  return 0;
}

void tray_icon_remove() {}
