/*
 * Finds the game's main window from a background thread, subclasses it and filters its messages.
 * event_manager_thread repeats find_game_window until window_found is set. game_window_proc then
 * answers the plugin's line note itself, reports Enter and space to the hooks from
 * game_key_hooks_set, and lets the chat box editor consume key-downs while the box is open.
 * Everything else goes to the saved procedure.
 */
#include "core/game_window.h"

#include "core/chat_box_editor.h"
#include "core/game_access.h"
#include "core/keyboard.h"
#include "core/print.h"
#include "core/tray_icon.h"
#include "state/settings.h"

plat::WindowHandle game_window = nullptr;
std::atomic<u8> window_found{0};
u32 find_attempts = 0;
plat::WindowProc old_window_proc = nullptr;

namespace {
constexpr char game_window_class[] = "SWarClass";
constexpr u32 search_pause_ms = 300;
constexpr u32 thread_pause_ms = 50;
// This is checked before each search, so the thread makes 101 searches (find_attempts 0 through
// 100) before it stops trying.
constexpr u32 max_failed_searches = 100;
constexpr std::uintptr_t key_enter = 0x0D, key_space = 0x20, key_escape = 0x1B;

GameKeyHooks key_hooks{};
}  // namespace

void game_key_hooks_set(GameKeyHooks hooks) { key_hooks = hooks; }

bool game_window_found() { return window_found.load() != 0; }

// This process's window only: a second game's is on the same desktop.
plat::WindowHandle game_window_exists() { return plat::window_find_own(game_window_class); }

unsigned PLAT_CALLBACK event_manager_thread(void*) {
  // Each pass waits about 350 ms (300 inside find_game_window, 50 here). Once the search gives up,
  // the loop keeps running without searching.
  while (window_found == 0) {
    find_game_window();
    plat::sleep_ms(thread_pause_ms);
  }
  return 0;
}

void find_game_window() {
  plat::sleep_ms(search_pause_ms);
  if (game_window != nullptr) {
    window_found = 1;
    return;
  }
  if (find_attempts > max_failed_searches) return;  // given up; the thread only idles
  game_window = game_window_exists();
  ++find_attempts;
  if (game_window == nullptr) {
    window_found = 0;
    return;
  }
  // Saved before the procedure is replaced, because game_window_proc can run as soon as it is
  // installed and it forwards to this value.
  old_window_proc = plat::window_get_proc(game_window);
  if (plat::window_set_proc(game_window, game_window_proc) == nullptr) {
    // Not subclassed: the game's keys and the plugin's notes would never reach the plugin.
    game_window = nullptr;
    window_found = 0;
    return;
  }
  find_attempts = 0;
  window_found = 1;
  tray_icon_show();
  if (plat::foreground_window() != game_window) plat::window_show_normal(game_window);
}

std::intptr_t PLAT_CALLBACK game_window_proc(plat::WindowHandle window, u32 message, std::uintptr_t wparam,
                                             std::intptr_t lparam) {
  if (message == bnet_lines_message) {
    bnet_lines_flush();
    return 0;  // the note is the plugin's, not the game's
  }
  if (in_game()) {
    switch (wparam) {
      case key_enter:
        // The hook reads the chat box state before the game's own procedure has handled the Enter.
        if (message == plat::WM_KEYDOWN_ && !chat_box_is_open() && key_hooks.enter_box_closed != nullptr)
          key_hooks.enter_box_closed();
        chat_box_browse_end();
        break;
      case key_space:
        if (message == plat::WM_CHAR_ && chat_box_is_open() && key_hooks.space_in_box != nullptr)
          key_hooks.space_in_box();
        break;
      case key_escape:
        chat_box_browse_end();
        break;
      default:
        break;
    }
    if (chat_box_is_open()) {
      // A key-down that the chat box editor takes returns here and never reaches the game.
      if (message == plat::WM_KEYDOWN_ && chat_box_key(static_cast<u32>(wparam))) return 0;
    } else if (unshift != 0) {
      // unshift_message rewrites message and wparam in place, so the game receives the mapped key.
      unshift_message(&message, &wparam);
    }
  }
  return plat::window_call_proc(old_window_proc, window, message, wparam, lparam);
}
