/*
 * Turns typed text into 32-bit numbers: one shared scan yields the sign and magnitude, and the two
 * parsers differ only in the limit they pass and how they apply the sign.
 */
#include "commands/number_text.h"

namespace {

bool is_white(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Sign and magnitude of the whole text; false when anything but digits follows the sign or
// the magnitude passes limit.
bool parse_magnitude(const char* text, u64 limit, bool* negative, u64* magnitude) {
  while (is_white(*text)) ++text;
  *negative = *text == '-';
  if (*text == '-' || *text == '+') ++text;
  if (*text < '0' || *text > '9') return false;
  u64 result = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    result = result * 10 + static_cast<u64>(*text - '0');
    // Checking at each digit keeps the u64 from overflowing, since the result never passes limit
    // times ten plus nine.
    if (result > limit) return false;
  }
  *magnitude = result;
  return *text == '\0';
}

}  // namespace

bool parse_unsigned_number(const char* text, u32* value) {
  bool negative = false;
  u64 magnitude = 0;
  if (!parse_magnitude(text, 0xFFFFFFFFu, &negative, &magnitude)) return false;
  u32 result = static_cast<u32>(magnitude);
  *value = negative ? 0u - result : result;
  return true;
}

bool parse_signed_number(const char* text, i32* value) {
  bool negative = false;
  u64 magnitude = 0;
  // Limit 0x80000000 lets "-2147483648" through; a positive value that large is refused on the
  // next line.
  if (!parse_magnitude(text, 0x80000000u, &negative, &magnitude)) return false;
  if (!negative && magnitude > 0x7FFFFFFFu) return false;
  *value = negative ? static_cast<i32>(0u - static_cast<u32>(magnitude)) : static_cast<i32>(magnitude);
  return true;
}
