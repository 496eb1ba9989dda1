#pragma once
// The ladder's two switches: whether the ladder services run ("the launcher") and "Log to
// WGTour". The tray menu shows them and asks to change them; the ladder client, the replay
// upload and the game end read them.
#include <atomic>

#include "platform/platform.h"

extern std::atomic<u32> launcher_enabled;     // the ladder services run (set when the window starts)
extern std::atomic<u32> wgtour_login_switch;  // "Log to WGTour"

// Both act only outside a game and outside the pre-game lobby. Disabling logs out of the ladder
// when its connection is open. Any thread may call them; the display follows.
void launcher_enable();
void launcher_disable();
// "Log to WGTour": outside a game and the lobby, inverts the switch and starts the launcher
// again so that the ladder logs in with the new choice.
void wgtour_login_toggle();
// Turns "Log to WGTour" on or off and has the display show it.
void wgtour_login_set(u32 on);
// Has the display show wgtour_login_switch as it stands.
void wgtour_login_show();
// At start-up, once the settings are loaded: "Log to WGTour" as alwayswgt says. Later changes
// of alwayswgt leave the switch alone.
void wgtour_login_start();

// What shows the switches (the tray menu), told after each change from whichever thread made
// it; null members: nothing shows that switch. Set at start-up, before the threads that switch.
struct LadderSwitchView {
  void (*launcher_shown)(bool enabled);
  void (*wgtour_login_shown)();
};
void ladder_switch_view_set(LadderSwitchView view);
