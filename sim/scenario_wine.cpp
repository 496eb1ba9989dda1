// The scenario actions that the Windows build under Wine does not play yet, and the functions
// behind them: they are never called there, since a run stops at such an action, naming it.
#include <string>

#include "sim/desktop.h"
#include "sim/game.h"
#include "sim/host.h"
#include "sim/modules.h"
#include "sim/online.h"

namespace sim {

namespace {

const char* const unplayed_actions[] = {
    "keyboard",      "mouse",           "focus",          "bnet-connect",   "bnet-leave",   "tcp-connect",
    "chat-screen",   "library",         "function",       "shell-answer",   "window-create", "window-create-other",
    "load-module",   "file-attributes", "signal",
};

}  // namespace

bool host::unplayed(const std::string& action) {
  for (const char* name : unplayed_actions)
    if (action == name) return true;
  return false;
}

void set_focus(bool) {}
void set_mouse(i32, i32) {}
void set_keyboard_layout(bool) {}
std::string bnet_connect(const std::string&, const std::string&) { return "not on Wine"; }
void bnet_leave() {}
std::string tcp_connect(const std::string&, u32) { return "not on Wine"; }
void chat_screen(bool) {}
void set_library_missing(const std::string&, bool) {}
void set_function_missing(const std::string&, bool) {}
bool answer_next_shell_open(const std::string&) { return false; }
void create_program_window(const std::string&) {}
void create_other_process_window(const std::string&) {}
bool load_module(const std::string&) { return false; }
bool set_file_attribute(const std::string&, const std::string&) { return false; }
std::string signal_process(u32, const std::string&) { return "not on Wine"; }

}  // namespace sim
