#pragma once
// A game installed under Program Files and run without elevation (the x86 stand-in's model
// only: Wine has no UAC file virtualization).
#include <string>

namespace sim {

// The game folder becomes DIR/Program Files (x86)/StarCraft, where DIR (the folder so far)
// plays the drive: a protected folder, whose writes by the game's process Windows virtualizes
// into DIR/Users/Player/AppData/Local/VirtualStore.
void install_under_program_files();
// KEY=VALUE in [SECTION] of the game folder's own Velkor.ini, as an editor run as administrator
// writes it (past the virtualization), after every file the game wrote.
void write_ini_as_admin(const std::string& section, const std::string& key, const std::string& value);
// Prints "store PATH" for each file of the game folder's VirtualStore copy (PATH relative to
// the game folder, slashes), sorted; "store (empty)" when it holds none.
void show_store();

}  // namespace sim
