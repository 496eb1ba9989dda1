// The scenario actions that the Windows build under Wine does not play yet, and the functions
// behind them: they are never called there, since a run stops at such an action, naming it.
#include <string>

#include "sim/config_ui.h"
#include "sim/desktop.h"
#include "sim/game.h"
#include "sim/host.h"
#include "sim/modules.h"
#include "sim/online.h"

namespace sim {

namespace {

const char* const unplayed_actions[] = {
    "keyboard",      "config-select",  "config-click", "menu",
    "explorer-restart", "tray-double-click", "config-close", "show-config",  "show-config-log",
    "library",       "function",
};

}  // namespace

bool host::unplayed(const std::string& action) {
  for (const char* name : unplayed_actions)
    if (action == name) return true;
  return false;
}

void explorer_restart() {}
void config_select(const std::string&) {}
void config_click(const std::string&) {}
void config_menu(u32) {}
void config_tray_double_click() {}
void config_close() {}
void show_config() {}
void show_config_log() {}
void set_library_missing(const std::string&, bool) {}
void set_function_missing(const std::string&, bool) {}
void set_keyboard_layout(bool) {}

}  // namespace sim
