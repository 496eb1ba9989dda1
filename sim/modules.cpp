#include "sim/modules.h"

#include <dlfcn.h>

#include "platform/folders.h"
#include "platform/standin/stand_in.h"
#include "sim/world.h"

namespace sim {

bool load_module(const std::string& name) {
  // Loaded for the rest of the process, as a library that a program injects into the game.
  if (::dlopen(library_path(name).c_str(), RTLD_NOW | RTLD_LOCAL) == nullptr) {
    say("load-module " + name + ": " + ::dlerror());
    return false;
  }
  return true;
}

bool set_file_attribute(const std::string& path, const std::string& attribute) {
  u32 bits = 0;
  if (attribute == "hidden") bits = plat::FILE_ATTRIBUTE_HIDDEN_;
  else if (attribute == "system") bits = plat::FILE_ATTRIBUTE_SYSTEM_;
  else if (attribute != "normal") return false;
  stand_in::set_file_attributes(game_path(path).c_str(), bits);
  return true;
}

}  // namespace sim
