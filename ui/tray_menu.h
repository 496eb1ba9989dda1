#pragma once
// The menu of the configuration window: the launcher switch, "Log to WGTour" and the process
// priority.
#include <atomic>

#include "platform/types.h"

extern std::atomic<u32> launcher_enabled;     // the ladder services run (set when the window starts)
extern std::atomic<u32> wgtour_login_switch;  // "Log to WGTour"

// Both act only outside a game and outside the pre-game lobby. Disabling logs out of the ladder
// when its connection is open.
void launcher_enable();
void launcher_disable();
// Sets the check mark of "Log to WGTour" from wgtour_login_switch.
void wgtour_login_menu_refresh();
