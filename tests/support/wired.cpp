// The unit tests run the plugin's code connected as its start-up connects it (the log pane
// mirrors the debug log, the tray menu shows the ladder's switches, the whisper reply follows
// the game's keys), from before any test or thread starts.
#include "plugin/wiring.h"

namespace {
[[maybe_unused]] const bool wired = (subsystems_connect(), true);
}  // namespace
