/*
 * Three conversions that the SVG writers use: utf8_sequence checks and decodes one UTF-8 sequence,
 * cp1252_code_point maps one game byte through a table for 0x80 to 0x9F, and append_utf8 encodes a
 * code point.
 */
#include "tools/velkor-rwt/text_bytes.h"

u32 utf8_sequence(const char* text, u32* code_point) {
  auto byte = [text](u32 i) { return static_cast<u8>(text[i]); };
  u8 lead = byte(0);
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  }
  // least is the smallest value that each length may carry, so overlong forms fail: C0 80 decodes
  // to 0, which is below 0x80, and the function returns 0.
  u32 length = 0, value = 0, least = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1Fu, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0Fu, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07u, least = 0x10000;
  } else {
    // Continuation bytes (0x80 to 0xBF) and leads from F8 up start no sequence.
    return 0;
  }
  for (u32 i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;  // a NUL ends the check here too
    value = value << 6 | (byte(i) & 0x3Fu);
  }
  // ED A0 80 decodes to 0xD800, a surrogate, and is rejected.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code_point = value;
  return length;
}

u32 cp1252_code_point(u8 byte) {
  // 0x80 to 0x9F; the rest of the code page is Latin-1.
  static constexpr u16 high_controls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  return byte >= 0x80 && byte < 0xA0 ? high_controls[byte - 0x80] : byte;
}

void append_utf8(std::string& out, u32 code_point) {
  // For the ellipsis, 0x2026 takes the three-byte branch and is written as E2 80 A6.
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | code_point >> 6);
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | code_point >> 12);
    out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code_point >> 18);
    out += static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}
