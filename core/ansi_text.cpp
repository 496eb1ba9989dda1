/*
 * Measures ANSI text in whole characters, so that a cut never splits a double-byte character.
 */
#include "core/ansi_text.h"

#include "platform/code_page.h"

namespace {
bool lead_byte(char c, u32 code_page) { return plat::dbcs_lead_byte(code_page, static_cast<u8>(c)); }
}  // namespace

std::size_t ansi_char_size(const char* text, u32 code_page) {
  if (text[0] == '\0') return 0;
  return lead_byte(text[0], code_page) && text[1] != '\0' ? 2 : 1;
}

std::size_t ansi_whole_length(const char* text, std::size_t limit, u32 code_page) {
  std::size_t length = 0;
  while (length < limit && text[length] != '\0') {
    std::size_t size = ansi_char_size(text + length, code_page);
    // A lead byte alone at the end of text is half a character, so the length stops before it.
    bool half = size == 1 && lead_byte(text[length], code_page);
    if (half || length + size > limit) break;
    length += size;
  }
  return length;
}
