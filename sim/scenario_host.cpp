// The scenario actions on the system around the game: keyboard layouts, pointer and focus, the
// configuration window and tray, Battle.net and other connections, the desktop's programs and
// windows, libraries and files. Each side of sim/host.h plays them its own way; a few are the
// x86 stand-in's model only (model_only_actions).

#include "sim/config_ui.h"
#include "sim/desktop.h"
#include "sim/game.h"
#include "sim/image.h"
#include "sim/measure.h"
#include "sim/modules.h"
#include "sim/online.h"
#include "sim/scenario.h"
#include "sim/scenario_actions.h"
#include "sim/world.h"

namespace sim {

// Returns an empty string once the action ran, otherwise the message that stops the run; each
// branch checks its arguments before calling anything, so a malformed line changes no state.
std::string run_host_action(const ScenarioLine& line) {
  // The model-only names are checked before the chain below, so they never fall through to
  // "unknown action"; the x86 build plays them and the Wine build returns its stop message.
  for (std::string_view model_only : model_only_actions)
    if (line.action == model_only) return run_model_only_action(line);
  const std::string& rest = line.rest;
  std::string text;
  if (line.action == "mouse") {
    ScenarioLine parts = split(rest);
    u32 x = 0, y = 0;
    // parse_signed gives a negative number as two's complement, so the cast gets it back: "mouse
    // -5 20" yields 0xFFFFFFFB, then x = -5.
    if (!parse_signed(parts.action, &x) || !parse_signed(parts.rest, &y)) return "mouse needs X Y";
    set_mouse(static_cast<i32>(x), static_cast<i32>(y));
  } else if (line.action == "window-place") {
    ScenarioLine parts = split(rest);
    u32 x = 0, y = 0;
    if (!parse_signed(parts.action, &x) || !parse_signed(parts.rest, &y)) return "window-place needs X Y";
    set_window_place(static_cast<i32>(x), static_cast<i32>(y));
  } else if (line.action == "focus") {
    if (rest != "on" && rest != "off") return "focus needs on or off";
    set_focus(rest == "on");
  } else if (line.action == "config-select") {
    // Through unescape a name may hold spaces or any byte written as \xNN; an empty name is
    // refused.
    if (!unescape(rest, &text) || text.empty()) return "config-select needs an item name";
    config_select(text);
  } else if (line.action == "config-click") {
    if (rest != "run" && rest != "onoff") return "config-click needs run or onoff";
    config_click(rest);
  } else if (line.action == "menu") {
    u32 id = 0;
    // Identifiers above 0xFFFF, such as 65536, are refused before config_menu sees them.
    if (!parse_number(rest, &id) || id > 0xFFFF) return "menu needs an item identifier";
    config_menu(id);
  } else if (line.action == "explorer-restart") {
    if (!rest.empty()) return "explorer-restart takes no argument";
    explorer_restart();
  } else if (line.action == "tray-double-click") {
    if (!rest.empty()) return "tray-double-click takes no argument";
    config_tray_double_click();
  } else if (line.action == "config-close") {
    if (!rest.empty()) return "config-close takes no argument";
    config_close();
  } else if (line.action == "show-config") {
    if (!rest.empty()) return "show-config takes no argument";
    show_config();
  } else if (line.action == "show-config-log") {
    if (!rest.empty()) return "show-config-log takes no argument";
    show_config_log();
  } else if (line.action == "bnet-connect") {
    ScenarioLine parts = split(rest);
    // ADDRESS is the first word and ACCOUNT is all the rest, unescaped, so an account may contain
    // spaces; both must be non-empty.
    if (parts.action.empty() || !unescape(parts.rest, &text) || text.empty()) return "bnet-connect needs ADDRESS ACCOUNT";
    std::string problem = bnet_connect(parts.action, text);
    if (!problem.empty()) return "bnet-connect: " + problem;
  } else if (line.action == "bnet-leave") {
    if (!rest.empty()) return "bnet-leave takes no argument";
    bnet_leave();
  } else if (line.action == "tcp-connect") {
    ScenarioLine parts = split(rest);
    u32 port = 0;
    // Port 0 and anything above 65535 are refused, as is a missing address.
    if (parts.action.empty() || !parse_number(parts.rest, &port) || port == 0 || port > 0xFFFF)
      return "tcp-connect needs ADDRESS PORT";
    std::string problem = tcp_connect(parts.action, port);
    if (!problem.empty()) return "tcp-connect: " + problem;
  } else if (line.action == "chat-screen") {
    if (rest != "on" && rest != "off") return "chat-screen needs on or off";
    chat_screen(rest == "on");
  } else if (line.action == "shell-answer") {
    // The word is queued for the next shell open; answer_next_shell_open refuses anything but ok,
    // unassociated or fail.
    if (!answer_next_shell_open(rest)) return "shell-answer needs ok, unassociated or fail";
  } else if (line.action == "window-create") {
    if (!unescape(rest, &text) || text.empty()) return "window-create needs a window class";
    create_program_window(text);
  } else if (line.action == "window-create-other") {
    if (!unescape(rest, &text) || text.empty()) return "window-create-other needs a window class";
    create_other_process_window(text);
  } else if (line.action == "load-module") {
    if (!unescape(rest, &text) || text.empty()) return "load-module needs a file name";
    load_module(text);
  } else if (line.action == "file-attributes") {
    // The last space splits the line, so the path may itself contain spaces; an attribute word
    // set_file_attribute does not know gives the same message.
    std::size_t space = rest.rfind(' ');
    if (space == std::string::npos || !unescape(rest.substr(0, space), &text) || text.empty() ||
        !set_file_attribute(text, rest.substr(space + 1)))
      return "file-attributes needs PATH hidden|system|normal";
  } else if (line.action == "signal") {
    ScenarioLine parts = split(rest);
    u32 pid = 0;
    // The PID is decimal; whatever follows goes to signal_process, whose own problem text is
    // passed on.
    if (!parse_number(parts.action, &pid)) return "signal needs PID usr1|usr2";
    std::string problem = signal_process(pid, parts.rest);
    if (!problem.empty()) return "signal: " + problem;
  } else if (line.action == "measure") {
    // The label must be one non-empty word; the measured line is printed through say.
    if (rest.empty() || rest.find(' ') != std::string::npos) return "measure needs a label (one word)";
    say(measure_line(rest, measure_process(), heap_used()));
  } else {
    // The name is quoted back so that a misspelled action shows which line stopped the run.
    return "unknown action \"" + line.action + "\"";
  }
  // Empty means the action ran.
  return "";
}

}  // namespace sim
