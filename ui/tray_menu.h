#pragma once
// The menu of the configuration window and of the tray icon.

// Sets the check mark of "Log to WGTour" from wgtour_login_switch.
void wgtour_login_menu_refresh();
