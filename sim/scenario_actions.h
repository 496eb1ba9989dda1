#pragma once
// What the scenario language's parts share: a line split into its action and the rest, the
// number parsers, and the actions that the system under the game decides.
#include <string>
#include <string_view>

#include "platform/types.h"

namespace sim {

struct ScenarioLine {
  std::string action;
  std::string rest;  // everything after the action and one space
};

ScenarioLine split(const std::string& text);
bool parse_number(const std::string& text, u32* value, int base = 10);
// A decimal number with an optional minus sign, as two's complement.
bool parse_signed(const std::string& text, u32* value);
// "MAJOR.MINOR.X.Y" as a file version's two words.
bool parse_version(const std::string& text, u32* ms, u32* ls);

// The directive of a scenario that only the x86 stand-in can play: "stand-in-only REASON".
inline constexpr char stand_in_only_action[] = "stand-in-only";

// An action that is not the same on every system under the game; empty when it ran, otherwise
// what is wrong (an unknown action, or one this build cannot play yet).
std::string run_host_action(const ScenarioLine& line);

// The actions that only the x86 stand-in's model plays: keyboard layouts (Wine's null display
// driver keeps the US layout), the system's code page (Wine takes it from the prefix's locale,
// for all its programs alike), libraries or functions the system lacks (as an older Windows
// does) and a game under Program Files with UAC file virtualization (Wine has none).
// run_host_action hands them to run_model_only_action: the x86 build plays them
// (sim/scenario_model.cpp), the Windows build stops there (sim/scenario_model_wine.cpp).
inline constexpr std::string_view model_only_actions[] = {"keyboard", "code-page",    "library",   "function",
                                                          "program-files", "ini-admin", "show-store"};
std::string run_model_only_action(const ScenarioLine& line);

}  // namespace sim
