// UAC file virtualization on Windows: the token's flag, the VirtualStore's folder, and the
// original file's time read past the virtualization.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/virtual_store.h"

namespace {

// The folders whose writes Windows virtualizes, by the environment the system gave the process.
constexpr const char* virtualized_folders[] = {"ProgramFiles", "ProgramFiles(x86)", "ProgramW6432", "ProgramData",
                                               "SystemRoot"};

// Whether path lies in folder (letter case aside, a whole folder name).
bool inside(const char* path, const char* folder) {
  std::size_t length = std::strlen(folder);
  while (length > 0 && folder[length - 1] == '\\') --length;
  if (length == 0 || std::strlen(path) <= length || path[length] != '\\') return false;
  return CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, path, static_cast<int>(length), folder,
                        static_cast<int>(length)) == CSTR_EQUAL;
}

bool in_virtualized_folder(const char* path) {
  for (const char* name : virtualized_folders) {
    char folder[MAX_PATH];
    DWORD length = GetEnvironmentVariableA(name, folder, sizeof folder);
    if (length > 0 && length < sizeof folder && inside(path, folder)) return true;
  }
  return false;
}

bool time_of(const char* path, u64* time) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (GetFileAttributesExA(path, GetFileExInfoStandard, &data) == 0) return false;
  *time = static_cast<u64>(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime;
  return true;
}

// This thread impersonates a copy of the process's token with virtualization off, so that its
// file system calls reach the original files; false when the system refuses.
bool impersonate_without_virtualization() {
  HANDLE process_token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &process_token) == 0) return false;
  HANDLE copy = nullptr;
  bool copied = DuplicateTokenEx(process_token, TOKEN_IMPERSONATE | TOKEN_QUERY | TOKEN_ADJUST_DEFAULT, nullptr,
                                 SecurityImpersonation, TokenImpersonation, &copy) != 0;
  CloseHandle(process_token);
  if (!copied) return false;
  DWORD off = 0;
  bool impersonating = SetTokenInformation(copy, TokenVirtualizationEnabled, &off, sizeof off) != 0 &&
                       SetThreadToken(nullptr, copy) != 0;
  CloseHandle(copy);
  return impersonating;
}

}  // namespace

namespace plat {

bool process_virtualized() {
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) == 0) return false;
  DWORD enabled = 0, size = 0;
  bool known = GetTokenInformation(token, TokenVirtualizationEnabled, &enabled, sizeof enabled, &size) != 0;
  CloseHandle(token);
  return known && enabled != 0;
}

bool virtual_store_path(const char* path, char* out, u32 size) {
  if (size == 0) return false;
  out[0] = '\0';
  char local[MAX_PATH];
  DWORD length = GetEnvironmentVariableA("LOCALAPPDATA", local, sizeof local);
  if (length == 0 || length >= sizeof local || !in_virtualized_folder(path) || path[0] == '\0' || path[1] != ':')
    return false;
  // The path without its drive letter and colon.
  int written = std::snprintf(out, size, "%s\\VirtualStore%s", local, path + 2);
  if (written < 0 || static_cast<u32>(written) >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
}

bool original_file_time(const char* path, u64* time) {
  if (!process_virtualized()) return time_of(path, time);
  if (!impersonate_without_virtualization()) return false;
  bool found = time_of(path, time);
  RevertToSelf();
  return found;
}

bool file_time(const char* path, u64* time) { return time_of(path, time); }

}  // namespace plat
