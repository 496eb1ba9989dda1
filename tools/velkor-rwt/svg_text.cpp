#include "tools/velkor-rwt/svg_text.h"

#include <cstdio>
#include <string_view>

#include "tools/replay_file/code_page.h"
#include "tools/replay_file/utf8.h"

namespace {

// One byte of game text; returns the characters written.
u32 append_game_byte(std::string& out, u8 byte) {
  switch (byte) {
    case '&':
      out += "&amp;";
      return 1;
    case '<':
      out += "&lt;";
      return 1;
    case '>':
      out += "&gt;";
      return 1;
    case '"':
      out += "&quot;";
      return 1;
    case '\'':
      out += "&apos;";
      return 1;
    default:
      break;
  }
  u32 code_point = cp1252_code_point(byte);
  // Control characters, also those that 1252's undefined bytes decode to, are shown as bytes.
  if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
    out += escaped;
    return 4;
  }
  append_utf8(out, code_point);
  return 1;
}

}  // namespace

std::string svg_text(const char* text, u32 max_bytes, u32* glyphs) {
  std::string out;
  u32 count = 0, i = 0;
  for (; text[i] != '\0' && i < max_bytes; ++i) count += append_game_byte(out, static_cast<u8>(text[i]));
  if (text[i] != '\0') {
    append_utf8(out, 0x2026);  // the ellipsis
    ++count;
  }
  if (glyphs != nullptr) *glyphs = count;
  return out;
}

std::string svg_file_name(const char* name) {
  std::string out;
  const std::string_view all(name);
  for (const char* p = name; *p != '\0'; ++p) {
    u32 code_point = 0;
    u32 length = static_cast<u8>(*p) > 0x7F ? utf8_sequence(all.substr(p - name), &code_point) : 0;
    bool allowed = code_point > 0x9F && code_point != 0xFFFE && code_point != 0xFFFF;
    if (length > 0 && allowed) {
      out.append(p, length);
      p += length - 1;
    } else {
      append_game_byte(out, static_cast<u8>(*p));
    }
  }
  return out;
}
