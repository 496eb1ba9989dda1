#pragma once
// Creating a file that must not exist yet.
#include <cstdio>

namespace plat {

// A new file opened for binary writing (CreateFileA with CREATE_NEW); null when a file of that
// name exists or it cannot be created. Paths are Windows paths, as for file_open.
std::FILE* file_create_new(const char* path);

}  // namespace plat
