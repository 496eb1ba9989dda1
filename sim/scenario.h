#pragma once
// Scenarios: one action a line, run against the stand-in game.
#include <istream>
#include <string>

namespace sim {

struct ScenarioError {
  int line;
  std::string message;
};

// Runs the scenario's actions in order, up to its end or its action quit; false (with the
// error) for a malformed line.
bool run_scenario(std::istream& scenario, ScenarioError* error);

// TEXT arguments: \xNN stands for any byte.
bool unescape(const std::string& text, std::string* out);

}  // namespace sim
