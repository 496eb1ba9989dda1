/*
 * Opens, tests for and deletes files; a path exists whenever Windows can read its attributes.
 */
#include <windows.h>

#include <cstdio>

#include "platform/platform.h"

namespace plat {

std::FILE* file_open(const char* path, const char* mode) { return std::fopen(path, mode); }

bool file_exists(const char* path) { return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES; }

bool file_delete(const char* path) { return DeleteFileA(path) != 0; }

}  // namespace plat
