#pragma once
// Windows paths in the stand-in: the host file system takes them with slashes for backslashes
// (a doubled separator is harmless there), and a file's name follows the last separator of either
// kind. Windows reads a path in the system's code page: the second byte of a double-byte
// character is part of it, never a separator, even where it has the value of a backslash.
#include <string>

#include "platform/code_page.h"

namespace stand_in {

// The bytes of the character at p: 2 for a lead byte with a byte after it, else 1.
inline std::size_t path_char_size(const char* p) {
  return plat::dbcs_lead_byte(0, static_cast<u8>(*p)) && p[1] != '\0' ? 2 : 1;
}

inline std::string host_path(const char* path) {
  std::string host = path;
  for (std::size_t i = 0; i < host.size(); i += path_char_size(host.c_str() + i))
    if (host[i] == '\\') host[i] = '/';
  return host;
}

inline const char* base_name(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; p += path_char_size(p))
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

}  // namespace stand_in
