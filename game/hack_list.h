#pragma once
// The names of known hack libraries that the hack scanner looks for, and the transformation
// that brings a module name into the form in which the list is stored.
#include "platform/types.h"

inline constexpr u32 hack_name_size = 256;  // a module's base name has at most 255 characters

struct HackName {
  char text[hack_name_size];
};

// In place, on a terminated name: lower case, then, when the length modulo 256 is 1 to 127,
// the byte at position i of the first that many bytes loses 1 + i mod 10 (8-bit arithmetic).
// Longer names keep their bytes.
constexpr void hack_name_transform(char* name) {
  u32 length = 0;
  for (; name[length] != '\0'; ++length)
    if (name[length] >= 'A' && name[length] <= 'Z') name[length] = static_cast<char>(name[length] - 'A' + 'a');
  u32 n = length % 256;
  if (n < 1 || n > 127) return;
  for (u32 i = 0; i < n; ++i) name[i] = static_cast<char>(static_cast<u8>(name[i]) - (1 + i % 10));
}

// True when the module name, transformed, equals an entry of the list (ignoring case).
bool hack_name_listed(const char* module_name, const HackName* list, u32 count);

// The list built into the plugin (the build setting VELKOR_HACK_MODULES), in stored form.
struct HackList {
  const HackName* names;
  u32 count;
};
extern const HackList hack_list;
