/*
 * Passes INI-file reads and writes straight to the private profile calls; profile_read returns the
 * count of characters copied into out, terminator excluded.
 */
#include <windows.h>

#include "platform/platform.h"

namespace plat {

u32 profile_read(const char* section, const char* key, const char* def, char* out, u32 size, const char* path) {
  return GetPrivateProfileStringA(section, key, def, out, size, path);
}

bool profile_write(const char* section, const char* key, const char* value, const char* path) {
  return WritePrivateProfileStringA(section, key, value, path) != 0;
}

}  // namespace plat
