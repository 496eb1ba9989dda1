// Scenario actions that the Windows build under Wine does not play yet: they need the x86
// stand-in's window system, desktop or network observers. A run stops at such a line.
#include <string>

#include "sim/scenario_actions.h"

namespace sim {

namespace {

const char* const stand_in_actions[] = {
    "keyboard",      "mouse",           "focus",          "config-select",  "config-click", "menu",
    "explorer-restart", "tray-double-click", "config-close", "show-config",  "show-config-log",
    "bnet-connect",  "bnet-leave",      "tcp-connect",    "chat-screen",    "library",      "function",
    "shell-answer",  "window-create",   "window-create-other", "load-module", "file-attributes", "signal",
};

}  // namespace

std::string run_host_action(const ScenarioLine& line) {
  for (const char* action : stand_in_actions)
    if (line.action == action) return "the action \"" + line.action + "\" is not supported on Wine yet (scripts/sim plays it)";
  return "unknown action \"" + line.action + "\"";
}

}  // namespace sim
