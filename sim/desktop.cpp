#include "sim/desktop.h"

#include "platform/standin/stand_in.h"
#include "platform/standin/stand_in_gui.h"
#include "sim/world.h"

namespace sim {

void desktop_reset() {
  // The target goes through visible, so control bytes print as \xNN escapes.
  stand_in::set_shell_observer([](const char* target) { say("shell-open " + visible(target)); });
  stand_in::set_refused_connect_observer([](const char* endpoint) { say(std::string("refused connect ") + endpoint); });
}

bool answer_next_shell_open(const std::string& answer) {
  if (answer == "ok")
    stand_in::set_shell_answer(stand_in::ShellAnswer::ok);
  else if (answer == "unassociated")
    stand_in::set_shell_answer(stand_in::ShellAnswer::unassociated);
  else if (answer == "fail")
    stand_in::set_shell_answer(stand_in::ShellAnswer::fail);
  else
    return false;
  return true;
}

void create_program_window(const std::string& class_name) { stand_in::create_window(class_name.c_str(), nullptr); }

void create_other_process_window(const std::string& class_name) {
  stand_in::create_other_process_window(class_name.c_str());
}

void set_keyboard_layout(bool french) {
  // False selects the US layout.
  stand_in::set_keyboard_layout(french ? stand_in::KeyboardLayout::french : stand_in::KeyboardLayout::us);
}

void set_system_code_page(u32 code_page) { stand_in::set_system_code_page(code_page); }

void explorer_restart() { stand_in::explorer_restart(); }

}  // namespace sim
