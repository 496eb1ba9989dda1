// Cuts of text in the system's code page keep each double-byte character whole.
#include <gtest/gtest.h>

#include <string>

#include "core/ansi_text.h"

namespace {

// Korean (949) "\xB0\xA1" is one character; in 1252 the same bytes are two.
TEST(AnsiText, CutsEndBetweenWholeCharacters) {
  struct Case {
    const char* text;
    std::size_t limit;
    u32 code_page;
    std::size_t length;
  } cases[] = {
      {"Alice", 3, 1252, 3},
      {"Alice", 9, 1252, 5},
      {"ab\xB0\xA1", 3, 1252, 3},
      {"ab\xB0\xA1", 3, 949, 2},               // the limit falls inside the character
      {"ab\xB0\xA1", 4, 949, 4},
      {"\xB0\xA1\xB0\xA1\xB0\xA1x", 5, 949, 4},
      {"ab\xB0", 6, 949, 2},                   // a lead byte at the end is half a character
      {"a\x81\x40z", 3, 932, 3},
      {"a\xA0\xA0z", 3, 932, 3},               // 0xA0 is no lead byte in 932
      {"\x95\x5C", 1, 932, 0},                 // a trail byte may look like a backslash
      {"", 6, 949, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ansi_whole_length(c.text, c.limit, c.code_page), c.length) << c.text << " " << c.limit << " " << c.code_page;
}

TEST(AnsiText, CharacterSizes) {
  EXPECT_EQ(ansi_char_size("", 949), 0u);
  EXPECT_EQ(ansi_char_size("a", 949), 1u);
  EXPECT_EQ(ansi_char_size("\xB0\xA1", 949), 2u);
  EXPECT_EQ(ansi_char_size("\xB0\xA1", 1252), 1u);
  EXPECT_EQ(ansi_char_size("\xB0", 949), 1u) << "half a character, alone";
}

}  // namespace
