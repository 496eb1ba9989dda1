// Private-profile files of the stand-in (filled in with the configuration store).
#include <cstring>

#include "platform/platform.h"

namespace plat {

u32 profile_read(const char*, const char*, const char* def, char* out, u32 size, const char*) {
  if (size == 0) return 0;
  std::strncpy(out, def, size - 1);
  out[size - 1] = '\0';
  return static_cast<u32>(std::strlen(out));
}

bool profile_write(const char*, const char*, const char*, const char*) { return false; }

}  // namespace plat
