#pragma once
// Windows paths in the stand-in: the host file system takes them with slashes for backslashes
// (a doubled separator is harmless there), and a file's name follows the last separator of either kind.
#include <string>

namespace stand_in {

inline std::string host_path(const char* path) {
  std::string host = path;
  for (char& c : host)
    if (c == '\\') c = '/';
  return host;
}

inline const char* base_name(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

}  // namespace stand_in
