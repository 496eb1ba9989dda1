#include "tools/replay_file/utf8.h"

namespace {

// How far the bytes at the start agree with a well-formed sequence (Unicode's table of them):
// the sequence's length (0 when the first byte starts none), the bytes that fit it so far and
// the code point they make.
struct Scan {
  u32 length, fitting, code_point;
};

Scan scan(std::string_view bytes) {
  auto lead = static_cast<u8>(bytes[0]);
  if (lead < 0x80) return {1, 1, lead};
  // The second byte's range excludes overlong forms (after E0, F0), surrogates (after ED) and
  // code points above U+10FFFF (after F4); later bytes are any continuation byte.
  u32 length = 0;
  u8 low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {0, 1, 0};
  }
  u32 value = lead & (0x7Fu >> length), i = 1;
  for (; i < length && i < bytes.size(); ++i) {
    auto byte = static_cast<u8>(bytes[i]);
    if (byte < low || byte > high) break;
    value = value << 6 | (byte & 0x3Fu);
    low = 0x80, high = 0xBF;
  }
  return {length, i, value};
}

}  // namespace

u32 utf8_sequence(std::string_view bytes, u32* code_point) {
  if (bytes.empty()) return 0;
  Scan s = scan(bytes);
  if (s.fitting != s.length) return 0;
  *code_point = s.code_point;
  return s.length;
}

u32 utf8_ill_formed_length(std::string_view bytes) { return bytes.empty() ? 0 : scan(bytes).fitting; }

void append_utf8(std::string& out, u32 code_point) {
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
