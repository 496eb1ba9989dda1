#pragma once
// Opening a file that nobody else may touch while it is open.
#include <cstdio>

namespace plat {

// Opens an existing file for reading and writing (binary) with no sharing: CreateFileA with
// share mode 0, so the open fails while any other handle has the file open, and no one else can
// open it until it is closed with std::fclose. Null on failure.
std::FILE* file_open_unshared(const char* path);

}  // namespace plat
