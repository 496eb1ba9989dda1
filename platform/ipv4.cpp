// Dotted IPv4 text, the same on every platform.
#include <cstdio>

#include "platform/net.h"

namespace plat {

void format_ipv4(u32 address, char* out) {
  std::snprintf(out, 16, "%u.%u.%u.%u", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

bool parse_ipv4(const char* text, u32* address) {
  u32 value = 0;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0 && *text++ != '.') return false;
    if (*text < '0' || *text > '9') return false;
    u32 number = 0;
    for (int digits = 0; *text >= '0' && *text <= '9'; ++text) {
      // At most three digits per octet, leading zeros allowed ("010" is 10), so number stays small
      // before the test against 255.
      if (++digits > 3) return false;
      number = number * 10 + static_cast<u32>(*text - '0');
    }
    if (number > 255) return false;
    value = value << 8 | number;
  }
  if (*text != '\0') return false;
  *address = value;
  return true;
}

}  // namespace plat
