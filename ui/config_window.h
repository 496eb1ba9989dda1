#pragma once
// The plugin's own configuration window: its interface thread and its log pane.
#include "platform/platform.h"

unsigned PLAT_CALLBACK config_window_thread(void* unused);
// The plugin's own window (owner of the tray icon); null until it exists.
plat::WindowHandle config_window_handle();
// The log pane's lock, created at start-up.
void config_log_init();
// The window hands over its log pane once it exists; lines before that are not shown.
void config_log_attach(plat::WindowHandle pane);
// Appends a line and CR LF to the log pane.
void config_log_append(const char* text);
