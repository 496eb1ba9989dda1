#pragma once
// Opening a file that nobody else may touch while it is open.
#include <cstdio>

namespace plat {

// Opens an existing file for reading and writing (binary) with no sharing: CreateFileA with
// share mode 0, so the open fails while any other handle has the file open, and no one else can
// open it until it is closed with std::fclose. Null on failure; in_use is then set when the
// file is there but another handle has it open (the sharing violation), else cleared.
std::FILE* file_open_unshared(const char* path, bool* in_use);

}  // namespace plat
