#pragma once
// The plugin's own window: its interface thread, the window with its menu and dialog, and the
// log pane that mirrors the debug log.
#include "platform/platform.h"

// The window is shown (its double-click on the tray icon hides it, and the next shows it).
extern volatile u8 config_window_visible;

unsigned PLAT_CALLBACK config_window_thread(void* unused);
// The thread's set-up: strings, window class, window, dialog and tree, then the launcher and
// the "Log to WGTour" mark. False, reported, when the window cannot be created.
bool config_window_start();
// The thread's message loop; returns when the game window, once found, is gone.
void config_window_loop();
// The plugin's own window (owner of the tray icon); null until it exists.
plat::WindowHandle config_window_handle();
std::intptr_t PLAT_CALLBACK config_window_proc(plat::WindowHandle window, u32 message, std::uintptr_t wparam,
                                               std::intptr_t lparam);

// The log pane's lock, created at start-up.
void config_log_init();
// The window hands over its log pane once it exists (null: no pane); lines before that are not
// shown.
void config_log_attach(plat::WindowHandle pane);
// Appends a line and CR LF to the log pane. On the pane's own thread the pane changes at once;
// other threads leave the text for the window's thread, which never waits for them.
void config_log_append(const char* text);
