// The scenario actions that only the x86 stand-in's model plays (sim/scenario_actions.h), under
// Wine: its null display driver keeps the US keyboard layout, and its libraries and functions
// are the system's own. A run stops at such an action, naming it.
#include "sim/scenario_actions.h"

namespace sim {

std::string run_model_only_action(const ScenarioLine& line) {
  return "the action \"" + line.action + "\" is the x86 stand-in's only (scripts/sim plays it)";
}

}  // namespace sim
