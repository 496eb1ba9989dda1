// The scenario actions that only the x86 stand-in's model plays (sim/scenario_actions.h): the
// keyboard layout, the system's code page and the libraries or functions the system lacks, set in
// platform/standin; and the game under Program Files with UAC file virtualization.
#include <iterator>
#include <sstream>

#include "platform/standin/stand_in.h"
#include "sim/program_files.h"
#include "sim/scenario_actions.h"

namespace sim {

namespace {

// play() takes each of them: the keyboard, the code page, a library, a function, and
// play_program_files() the three of the game under Program Files.
static_assert(std::size(model_only_actions) == 7);

const char* play_program_files(const ScenarioLine& line) {
  if (line.action == "program-files") {
    if (!line.rest.empty()) return "program-files takes no argument";
    install_under_program_files();
  } else if (line.action == "show-store") {
    if (!line.rest.empty()) return "show-store takes no argument";
    show_store();
  } else {  // ini-admin
    std::stringstream words(line.rest);
    std::string section, key, value;
    if (!(words >> section >> key)) return "ini-admin needs SECTION KEY VALUE";
    std::getline(words >> std::ws, value);
    write_ini_as_admin(section, key, value);
  }
  return nullptr;
}

// What is wrong with the line, or null once it ran.
const char* play(const ScenarioLine& line) {
  if (line.action == "program-files" || line.action == "ini-admin" || line.action == "show-store")
    return play_program_files(line);
  if (line.action == "keyboard") {
    if (line.rest != "azerty" && line.rest != "us") return "keyboard needs azerty or us";
    stand_in::set_keyboard_layout(line.rest == "azerty" ? stand_in::KeyboardLayout::french
                                                        : stand_in::KeyboardLayout::us);
    return nullptr;
  }
  if (line.action == "code-page") {
    u32 page = 0;
    if (!parse_number(line.rest, &page) || (page != 1252 && page != 932 && page != 936 && page != 949 && page != 950))
      return "code-page needs 1252, 932, 936, 949 or 950";
    stand_in::set_system_code_page(page);
    return nullptr;
  }
  ScenarioLine parts = split(line.rest);
  bool named = !parts.action.empty() && (parts.rest == "missing" || parts.rest == "present");
  if (line.action == "library") {
    if (!named) return "library needs NAME missing|present";
    stand_in::set_library_missing(parts.action.c_str(), parts.rest == "missing");
  } else {  // function
    if (!named) return "function needs NAME missing|present";
    stand_in::set_function_missing(parts.action.c_str(), parts.rest == "missing");
  }
  return nullptr;
}

}  // namespace

std::string run_model_only_action(const ScenarioLine& line) {
  const char* problem = play(line);
  return problem != nullptr ? problem : "";
}

}  // namespace sim
