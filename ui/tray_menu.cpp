#include "ui/tray_menu.h"

#include "core/game_access.h"
#include "core/print.h"
#include "online/wgt_session.h"

std::atomic<u32> launcher_enabled{0};
std::atomic<u32> wgtour_login_switch{0};

// The menu items come with the configuration window; until then the switch has no marks.
void launcher_enable() {
  if (in_game() || in_game_lobby()) return;
  launcher_enabled = 1;
  if (wgt_session.quiet == 0) chat_print(PRINT_LOG, "Launcher enabled");
}

void launcher_disable() {
  if (in_game() || in_game_lobby()) return;
  if (wgt_session.socket != plat::invalid_socket) wgt_logout();
  launcher_enabled = 0;
  if (wgt_session.quiet == 0) chat_print(PRINT_LOG, "Launcher disabled");
}

void wgtour_login_menu_refresh() {}
