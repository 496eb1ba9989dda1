#pragma once
// The game's main window: found and subclassed by the event manager thread; its procedure
// turns the chat box into a small line editor and maps the AZERTY digit row.
#include <atomic>

#include "platform/platform.h"

extern plat::WindowHandle game_window;
// Set by the event manager thread once the window is subclassed (game_window is written before
// it); the other threads read it through game_window_found.
extern std::atomic<u8> window_found;
extern u32 find_attempts;
extern plat::WindowProc old_window_proc;

// The game window was found and subclassed; any thread.
bool game_window_found();

unsigned PLAT_CALLBACK event_manager_thread(void* unused);
// One search step for the game window.
void find_game_window();
// The handle of a top-level window of class "SWarClass", or null.
plat::WindowHandle game_window_exists();

// The game's keys that the whisper reply follows; null members: nobody follows that key. Set
// at start-up, before the event manager thread subclasses the window; read on the game's thread.
struct GameKeyHooks {
  void (*enter_box_closed)();  // Enter pressed while the chat box is closed
  void (*space_in_box)();      // a space typed in the chat box
};
void game_key_hooks_set(GameKeyHooks hooks);
std::intptr_t PLAT_CALLBACK game_window_proc(plat::WindowHandle window, u32 message, std::uintptr_t wparam,
                                             std::intptr_t lparam);
