#pragma once
// Other programs of the machine, under Wine: StarCraft.exe started again in another mode (a
// process that holds a connection, one that shows a window), in a job that ends with the game.
#include <string>

namespace sim {

// Starts this program with OPTION and ARGUMENTS; false when it could not be started.
bool start_other_process(const char* option, const std::string& arguments);

}  // namespace sim
