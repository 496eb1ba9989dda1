// The stand-in maps the path as file_open does; "x" makes the creation fail on an existing file.
#include "platform/file_create.h"
#include "platform/platform.h"

namespace plat {

std::FILE* file_create_new(const char* path) { return file_open(path, "wbx"); }

}  // namespace plat
