#pragma once
// The lines the plugin prints, as a player in a game sees them: error lines begin with the
// colour byte 0x06, information lines are plain, log lines are not shown.
#include <string>
#include <vector>

// Starts from a fresh game space and stand-in, in a running game with printing allowed.
void chat_capture_begin();
// The lines printed since the last call.
std::vector<std::string> chat_capture_take();
