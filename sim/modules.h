#pragma once
// Libraries loaded into the stand-in's process and the attributes of its files: what the
// plugin's hack scanner and replay saver find on the system.
#include <string>

namespace sim {

// Loads the library file NAME of the game folder (or, when the folder has none, the one beside
// starcraft-sim, where the build puts its test library) into the process.
bool load_module(const std::string& name);
// hidden, system or normal: the attribute of a file or folder of the game folder.
bool set_file_attribute(const std::string& path, const std::string& attribute);

}  // namespace sim
