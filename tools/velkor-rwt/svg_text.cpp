/*
 * Writes game text and file names as UTF-8 that XML accepts, for SVG. svg_text keeps well-formed
 * UTF-8 above U+009F (except U+FFFE and U+FFFF), turns colour bytes into tspan elements and gives
 * ASCII bytes to append_game_byte. svg_file_name makes the same checks but hands any other byte,
 * high ones too, to append_game_byte, which decodes it under code page 1252.
 */
#include "tools/velkor-rwt/svg_text.h"

#include <cstdio>
#include <string_view>

#include "tools/replay_file/code_page.h"
#include "tools/replay_file/utf8.h"
#include "tools/velkor-rwt/game_colours.h"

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
    // The four characters of \xNN; the five-byte buffer holds them and the NUL.
    return 4;
  }
  append_utf8(out, code_point);
  return 1;
}

}  // namespace

std::string svg_text(const std::string& text, u32 max_chars, u32* glyphs, bool colours) {
  std::string out;
  u32 count = 0;
  bool in_span = false;
  std::size_t i = 0;
  for (; i < text.size() && count < max_chars; ++i) {
    auto byte = static_cast<u8>(text[i]);
    const char* colour = text_colour(byte);
    if (colour != nullptr) {
      // Colour bytes are skipped without counting toward max_chars, and a new span first closes
      // the open one, so spans never nest.
      if (!colours) continue;
      if (in_span) out += "</tspan>";
      out += std::string("<tspan fill=\"") + colour + "\">";
      in_span = true;
      continue;
    }
    u32 code_point = 0;
    u32 length = byte > 0x7F ? utf8_sequence(std::string_view(text).substr(i), &code_point) : 0;
    if (length > 0 && code_point > 0x9F && code_point != 0xFFFE && code_point != 0xFFFF) {
      out.append(text, i, length);
      i += length - 1;
      ++count;
    } else if (byte > 0x7F) {
      // A C1 control as its code point (as show writes it), a stray byte as itself.
      bool c1 = length > 0 && code_point <= 0x9F;
      char escaped[5];
      // For example C2 85 is well-formed U+0085 and writes \x85, taking both bytes; a lone E9
      // followed by ASCII writes \xE9.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c1 ? code_point : byte);
      out += escaped;
      count += 4;
      if (c1) i += length - 1;
    } else {
      count += append_game_byte(out, byte);
    }
  }
  // Bytes are left only when the loop stopped at max_chars, so the count can pass max_chars: with
  // max_chars 2, "a<b" writes a&lt; and then the ellipsis, and glyphs is 3.
  if (i < text.size()) {
    append_utf8(out, 0x2026);  // the ellipsis
    ++count;
  }
  if (in_span) out += "</tspan>";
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
