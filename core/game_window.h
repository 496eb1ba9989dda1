#pragma once
// The game's main window: found and subclassed by the event manager thread.
#include "platform/platform.h"

extern plat::WindowHandle game_window;
extern volatile u8 window_found;

unsigned event_manager_thread(void* unused);
// The handle of a top-level window of class "SWarClass", or null.
plat::WindowHandle game_window_exists();
// Removes the plugin's tray icon (at process detach).
void tray_icon_remove();
