#pragma once
// Folders and file attributes as the replay saver needs them: the attribute query with the
// system's error code (GetFileAttributesA, GetLastError), the creation of one folder level
// (CreateDirectoryA) and the search of a folder with a wildcard pattern (FindFirstFileA,
// FindNextFileA, FindClose). Paths are Windows paths; the stand-in maps them onto its own file
// system and keeps the hidden and system attributes, which that file system lacks, itself.
#include "platform/types.h"

namespace plat {

// File attributes and system error codes, with the values of the Windows constants.
enum : u32 {
  FILE_ATTRIBUTE_READONLY_ = 0x01,
  FILE_ATTRIBUTE_HIDDEN_ = 0x02,
  FILE_ATTRIBUTE_SYSTEM_ = 0x04,
  FILE_ATTRIBUTE_DIRECTORY_ = 0x10,
  FILE_ATTRIBUTE_ARCHIVE_ = 0x20,
  FILE_ATTRIBUTE_NORMAL_ = 0x80,
  INVALID_FILE_ATTRIBUTES_ = 0xFFFFFFFF,
};
enum : u32 {
  ERROR_FILE_NOT_FOUND_ = 2,
  ERROR_PATH_NOT_FOUND_ = 3,
  ERROR_ACCESS_DENIED_ = 5,
};

// The attributes of a file or folder, or INVALID_FILE_ATTRIBUTES_ with the system's error code
// in *error (ERROR_FILE_NOT_FOUND_ when the last part of the path is missing,
// ERROR_PATH_NOT_FOUND_ when a folder before it is).
u32 file_attributes(const char* path, u32* error);
// Creates the last folder of the path only; false when it exists already or its parent is missing.
bool folder_create(const char* path);

// A folder search: "FOLDER\pattern" where the pattern's '?' stands for one character and '*'
// for any number, without regard to letter case.
struct FoundFile {
  u32 attributes;
  char name[260];
};
using FindHandle = void*;
// Null when nothing matches or the folder cannot be read; otherwise the first match is in *found.
FindHandle find_first(const char* pattern, FoundFile* found);
// False when there is no further match.
bool find_next(FindHandle search, FoundFile* found);
void find_close(FindHandle search);

}  // namespace plat
