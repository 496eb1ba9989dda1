// The ladder's switches. They belong to the ladder: the tray menu only shows them, through the
// view it hands over at start-up, so the ladder never calls the window.
#include "online/ladder_switch.h"

#include "core/game_access.h"
#include "core/print.h"
#include "online/wgt_session.h"
#include "state/settings.h"

std::atomic<u32> launcher_enabled{0};
std::atomic<u32> wgtour_login_switch{0};

namespace {

// Read by the ladder, window and game threads.
std::atomic<void (*)(bool)> launcher_view{nullptr};
std::atomic<void (*)()> wgtour_login_view{nullptr};

bool outside_games_and_lobby() { return !in_game() && !in_game_lobby(); }

void launcher_show(bool enabled) {
  if (auto shown = launcher_view.load()) shown(enabled);
}

}  // namespace

void ladder_switch_view_set(LadderSwitchView view) {
  launcher_view.store(view.launcher_shown);
  wgtour_login_view.store(view.wgtour_login_shown);
}

void launcher_enable() {
  if (!outside_games_and_lobby()) return;
  launcher_enabled = 1;
  wgt_session.login_held = 0;  // the player acted: a refused login may be tried again
  launcher_show(true);
  if (wgt_session.quiet == 0) chat_print(PRINT_LOG, "Launcher enabled");
}

void launcher_disable() {
  if (!outside_games_and_lobby()) return;
  if (wgt_session.socket != plat::invalid_socket) wgt_logout();
  launcher_enabled = 0;
  launcher_show(false);
  if (wgt_session.quiet == 0) chat_print(PRINT_LOG, "Launcher disabled");
}

void wgtour_login_show() {
  if (auto shown = wgtour_login_view.load()) shown();
}

void wgtour_login_start() { wgtour_login_switch = alwayswgt; }

void wgtour_login_set(u32 on) {
  wgtour_login_switch = on;
  wgtour_login_show();
}

void wgtour_login_toggle() {
  if (!outside_games_and_lobby()) return;
  wgtour_login_set(wgtour_login_switch == 0 ? 1 : 0);
  if (launcher_enabled != 0) {
    launcher_disable();
    launcher_enable();
  }
}
