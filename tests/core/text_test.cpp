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

}  // namespace
