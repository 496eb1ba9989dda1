// Libraries loaded into StarCraft.exe's process and the attributes of its files, on Windows.
#include <windows.h>

#include "sim/modules.h"
#include "sim/world.h"

namespace sim {

bool load_module(const std::string& name) {
  // Loaded for the rest of the process, as a library that a program injects into the game.
  std::string file = library_path(name);
  if (LoadLibraryA(file.c_str()) == nullptr) {
    say("load-module " + name + ": error " + std::to_string(GetLastError()));
    return false;
  }
  return true;
}

bool set_file_attribute(const std::string& path, const std::string& attribute) {
  DWORD bits = FILE_ATTRIBUTE_NORMAL;
  if (attribute == "hidden") bits = FILE_ATTRIBUTE_HIDDEN;
  else if (attribute == "system") bits = FILE_ATTRIBUTE_SYSTEM;
  else if (attribute != "normal") return false;
  std::string file = game_path(path);
  if (!SetFileAttributesA(file.c_str(), bits)) say("file-attributes " + path + ": error " + std::to_string(GetLastError()));
  return true;
}

}  // namespace sim
