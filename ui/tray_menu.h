#pragma once
// The menu of the configuration window: the launcher switch, "Log to WGTour" and the process
// priority.
#include <atomic>

#include "platform/platform.h"

extern std::atomic<u32> launcher_enabled;     // the ladder services run (set when the window starts)
extern std::atomic<u32> wgtour_login_switch;  // "Log to WGTour"

// Both act only outside a game and outside the pre-game lobby. Disabling logs out of the ladder
// when its connection is open. Any thread may call them; the menu follows.
void launcher_enable();
void launcher_disable();
// Sets the check mark of "Log to WGTour" from wgtour_login_switch.
void wgtour_login_menu_refresh();
// "Log to WGTour": outside a game and the lobby, inverts the switch and its check mark and
// starts the launcher again so that the ladder logs in with the new choice.
void wgtour_login_toggle();
// A "Priority" item: the game process's priority class and the item's check mark.
void priority_choose(u32 item_id);

// The window whose menu bar holds the items (null: no window, no menu to change).
void tray_menu_attach(plat::WindowHandle window);
// Runs a menu item of the window; false for an identifier that is not one of the menu's.
bool tray_menu_command(u32 item_id);
