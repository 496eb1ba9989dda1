/*
 * Reads file attributes, creates folders and runs wildcard searches. find_first opens a search and
 * fills in the first match, find_next fills in each later one until it returns false, and
 * find_close ends the search.
 */
#include <windows.h>

#include <cstdio>

#include "platform/folders.h"

namespace plat {

// On failure this returns INVALID_FILE_ATTRIBUTES and sets error from GetLastError; on success
// error is 0.
u32 file_attributes(const char* path, u32* error) {
  DWORD attributes = GetFileAttributesA(path);
  *error = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : 0;
  return attributes;
}

bool folder_create(const char* path) { return CreateDirectoryA(path, nullptr) != 0; }

namespace {
void copy_found(const WIN32_FIND_DATAA& data, FoundFile* found) {
  found->attributes = data.dwFileAttributes;
  // snprintf cuts a name that is longer than the buffer and still terminates it.
  std::snprintf(found->name, sizeof found->name, "%s", data.cFileName);
}
}  // namespace

FindHandle find_first(const char* pattern, FoundFile* found) {
  WIN32_FIND_DATAA data;
  HANDLE search = FindFirstFileA(pattern, &data);
  if (search == INVALID_HANDLE_VALUE) return nullptr;
  copy_found(data, found);
  return search;
}

bool find_next(FindHandle search, FoundFile* found) {
  WIN32_FIND_DATAA data;
  if (FindNextFileA(static_cast<HANDLE>(search), &data) == 0) return false;
  copy_found(data, found);
  return true;
}

void find_close(FindHandle search) {
  if (search != nullptr) FindClose(static_cast<HANDLE>(search));
}

}  // namespace plat
