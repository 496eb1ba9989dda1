#pragma once
// The menu of the configuration window: the ladder's switches (online/ladder_switch.h), which
// it shows and asks to change, and the process priority.
#include "platform/platform.h"

// What the menu shows of the ladder's switches; any thread. The launcher items: the one that
// would repeat the current state is grayed.
void launcher_items_gray(bool enabled);
// Sets the check mark of "Log to WGTour" from wgtour_login_switch.
void wgtour_login_menu_refresh();
// A "Priority" item: the game process's priority class and the item's check mark.
void priority_choose(u32 item_id);

// The window whose menu bar holds the items (null: no window, no menu to change).
void tray_menu_attach(plat::WindowHandle window);
// Runs a menu item of the window; false for an identifier that is not one of the menu's.
bool tray_menu_command(u32 item_id);
