// The scenario actions that only the x86 stand-in's model plays, and the functions behind them on
// Windows, never called since a Wine run stops at such an action, naming it: keyboard layouts
// (Wine's null display driver keeps the US layout), the system's code page (Wine takes it from
// the prefix's locale, for all its programs alike) and libraries or functions the system lacks
// (as an older Windows does).
#include <string>

#include "sim/desktop.h"
#include "sim/game.h"
#include "sim/host.h"
#include "sim/modules.h"
#include "sim/online.h"

namespace sim {

namespace {

const char* const unplayed_actions[] = {
    "keyboard",
    "code-page",
    "library",
    "function",
};

}  // namespace

bool host::unplayed(const std::string& action) {
  for (const char* name : unplayed_actions)
    if (action == name) return true;
  return false;
}

void set_library_missing(const std::string&, bool) {}
void set_function_missing(const std::string&, bool) {}
void set_keyboard_layout(bool) {}
void set_system_code_page(u32) {}

}  // namespace sim
