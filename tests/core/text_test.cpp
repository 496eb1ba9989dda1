#include <gtest/gtest.h>

#include <string>

#include "core/text.h"

namespace {

// format_text tells whether the whole text fit: the path builders refuse a cut path.
TEST(Text, FormatTellsWhetherTheWholeTextFit) {
  struct Case {
    const char* part;
    bool whole;
    const char* out;
  } cases[] = {
      {"", true, "ab"},
      {"cde", true, "abcde"},    // 5 characters and the terminator: exactly the room
      {"cdef", false, "abcde"},  // one too many: cut and terminated
  };
  for (const Case& c : cases) {
    char out[6];
    EXPECT_EQ(format_text(out, sizeof out, "ab%s", c.part), c.whole) << c.part;
    EXPECT_STREQ(out, c.out) << c.part;
  }
  char none[1] = {'x'};
  EXPECT_FALSE(format_text(none, 0, "%s", "a")) << "no room at all";
  EXPECT_EQ(none[0], 'x');
}


TEST(Text, OutsideTextEscapesItsControlBytesWithoutCuttingAnEscape) {
  struct Case {
    const char* text;
    std::size_t size;
    const char* escaped;
  };
  const Case cases[] = {
      {"a\r\nb", 64, "a\\x0d\\x0ab"},
      {"\x01\x1f \x7f\xe9", 64, "\\x01\\x1f \x7f\xe9"},  // 0x20 and above stay
      {"ab\ncd", 6, "ab"},                                 // "\x0a" would not fit whole
      {"ab\ncd", 7, "ab\\x0a"},
      {"", 1, ""},
  };
  for (const Case& c : cases) {
    char out[64];
    text_escape_controls(out, c.size, c.text);
    EXPECT_STREQ(out, c.escaped) << c.size;
  }
  char line[] = "one\rtwo\nthree\vfour\ffive\x03six\t";
  text_unbreak(line);
  EXPECT_STREQ(line, "one two three four five\x03six\t");
}

}  // namespace
