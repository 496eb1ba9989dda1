// The stand-in's private-profile files follow the rules of the Windows functions.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

// As Windows writes and people edit it: CR LF, blanks around "=", mixed case, comments.
const std::string windows_file =
    "; Velkor settings\r\n"
    "[Other]\r\n"
    "rwtplay=9\r\n"
    "\r\n"
    "[VELKOR]\r\n"
    "  RwtPlay  =  0  \r\n"
    "FPEMUL=1\r\n"
    ";apmlive=1\r\n"
    "quoted=\"a b\"\r\n"
    "single='c'\r\n"
    "empty=\r\n"
    "noequals\r\n"
    "dup=first\r\n"
    "dup=second\r\n"
    "\r\n"
    "[Last]\r\n"
    "x=y\r\n";

class Profile : public ::testing::Test {
 protected:
  // Reads into a 256-byte buffer but passes size as the limit, so sizes below 256 test truncation.
  // The returned count must equal the length of the text actually copied.
  std::string read(const char* section, const char* key, const char* def, u32 size = 256) {
    char out[256];
    u32 n = plat::profile_read(section, key, def, out, size, path().c_str());
    EXPECT_EQ(n, std::string(out).size()) << "the count is the length copied";
    return out;
  }
  bool write(const char* section, const char* key, const char* value) {
    return plat::profile_write(section, key, value, path().c_str());
  }
  std::string path() const { return dir.file("Velkor.ini"); }
  std::string content() const { return dir.read("Velkor.ini"); }

  TempDir dir;
};

// Section and key names match regardless of case and surrounding blanks. Lines starting with ';'
// and lines without '=' are never keys, and among duplicate keys the first one wins.
TEST_F(Profile, ReadsFollowTheWindowsRules) {
  dir.write("Velkor.ini", windows_file);
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    const char* expected;
  } cases[] = {
      {"Velkor", "rwtplay", "d", "0"},       // blanks around name and value, any case
      {"velkor", "fpemul", "d", "1"},
      {"Other", "RWTPLAY", "d", "9"},        // same key, other section
      {"Velkor", "apmlive", "d", "d"},       // commented out
      {"Velkor", "quoted", "d", "a b"},      // matching quotes go
      {"Velkor", "single", "d", "c"},
      {"Velkor", "empty", "d", ""},          // present but empty is not the default
      {"Velkor", "noequals", "d", "d"},
      {"Velkor", "dup", "d", "first"},
      {"Velkor", "x", "d", "d"},             // belongs to the next section
      {"Last", "x", "d", "y"},               // a last section ends at the end of the file
      {"Velkor", "missing", "fall back  ", "fall back"},  // the default loses trailing blanks
      {"Missing", "rwtplay", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(read(c.section, c.key, c.def), c.expected) << c.section << "/" << c.key;
}

// The size includes the terminating NUL. Size 6 keeps the five letters "first", size 1 leaves only
// the NUL, and size 4 cuts the default "defaults" to "def". A null buffer of size 0 copies nothing
// and returns 0.
TEST_F(Profile, MissingFileGivesTheDefaultAndOutputIsBounded) {
  EXPECT_EQ(read("Velkor", "rwtplay", "1"), "1");
  dir.write("Velkor.ini", "[Velkor]\nlong=first value\nlast=no line end");
  EXPECT_EQ(read("Velkor", "long", "", 6), "first");
  EXPECT_EQ(read("Velkor", "long", "", 1), "");
  EXPECT_EQ(read("Velkor", "missing", "defaults", 4), "def");
  // A last line with no line end is still read whole.
  EXPECT_EQ(read("Velkor", "last", ""), "no line end");
  EXPECT_EQ(plat::profile_read("Velkor", "long", "", nullptr, 0, path().c_str()), 0u);
}

// A damaged file may hold NUL bytes: the value ends at the first, and the count says so (read()
// checks the count against the text).
TEST_F(Profile, ANulByteInTheFileEndsTheValue) {
  using namespace std::string_literals;
  // The s suffix makes a std::string that keeps the embedded NUL bytes when written; a C string
  // would stop at the first NUL.
  dir.write("Velkor.ini", "[Velkor]\r\nrwtplay=1\0garbage\r\nfpplay=\0\0 0\r\nobsmode=\"a\0\"\r\n"s);
  EXPECT_EQ(read("Velkor", "rwtplay", "d"), "1");
  EXPECT_EQ(read("Velkor", "fpplay", "d"), "") << "present, and empty as the caller sees it";
  // The NUL inside the quotes ends the value before the closing quote. The opening quote is still
  // dropped, leaving "a".
  EXPECT_EQ(read("Velkor", "obsmode", "d"), "a");
}

// A missing file and section are created. New keys go to the end of their section and new sections
// to the end of the file, with every line ending in CR LF.
TEST_F(Profile, WriteCreatesFileAndSectionWithWindowsLineEnds) {
  EXPECT_TRUE(write("Velkor", "apmlive", "1"));
  EXPECT_EQ(content(), "[Velkor]\r\napmlive=1\r\n");
  EXPECT_TRUE(write("Velkor", "obsmode", "0"));
  EXPECT_TRUE(write("Second", "a", "b"));
  EXPECT_EQ(content(), "[Velkor]\r\napmlive=1\r\nobsmode=0\r\n[Second]\r\na=b\r\n");
  EXPECT_EQ(read("Velkor", "OBSMODE", "d"), "0");
}

// The changed line is rewritten as key=value, dropping the blanks. 17 is the length of the
// original line's text that the replacement covers.
TEST_F(Profile, WriteChangesOnlyItsOwnLine) {
  dir.write("Velkor.ini", windows_file);
  EXPECT_TRUE(write("velkor", "RWTPLAY", "1"));
  std::string expected = windows_file;
  expected.replace(expected.find("  RwtPlay  =  0  "), 17, "RwtPlay=1");
  EXPECT_EQ(content(), expected) << "the key keeps its spelling, every other byte stays";

  EXPECT_TRUE(write("Velkor", "apmlive", "1"));
  expected.insert(expected.find("\r\n[Last]"), "apmlive=1\r\n");
  EXPECT_EQ(content(), expected) << "a new key ends its section, before the blank line";
  EXPECT_EQ(read("Velkor", "apmlive", "d"), "1");
}

// The file uses LF and has no final line end. New lines use LF, the unterminated last line gets
// its end before the new key, and the '#' line is kept.
TEST_F(Profile, WriteKeepsAHandWrittenFileItsOwnWay) {
  dir.write("Velkor.ini", "# notes\n[Velkor]\nrwtplay=1");
  EXPECT_TRUE(write("Velkor", "fpemul", "1"));
  EXPECT_TRUE(write("Other", "k", "v"));
  EXPECT_EQ(content(), "# notes\n[Velkor]\nrwtplay=1\nfpemul=1\n[Other]\nk=v\n");
}

// A null value removes only the first matching key, so reading dup then finds "second". A null key
// removes the section's header and lines, leaving one blank line between [Other] and [Last].
// Deleting from a missing section still returns true.
TEST_F(Profile, NullValueDeletesTheKeyAndNullKeyTheSection) {
  dir.write("Velkor.ini", windows_file);
  EXPECT_TRUE(write("Velkor", "dup", nullptr));
  EXPECT_EQ(read("Velkor", "dup", "d"), "second");
  EXPECT_TRUE(write("Velkor", nullptr, nullptr));
  EXPECT_EQ(read("Velkor", "fpemul", "d"), "d");
  EXPECT_EQ(content(), "; Velkor settings\r\n[Other]\r\nrwtplay=9\r\n\r\n[Last]\r\nx=y\r\n");
  EXPECT_TRUE(write("Nowhere", "k", nullptr));
  EXPECT_EQ(read("Nowhere", "k", "d"), "d");
}

// Each thread makes 200 writes alternating "0" and "1", and i = 199 is odd, so both keys end at
// "1". The size check catches any lost, doubled or partial line.
TEST_F(Profile, WritesFromTwoThreadsAreSerialized) {
  auto writer = [this](const char* key) {
    for (int i = 0; i < 200; ++i) write("Velkor", key, i % 2 == 0 ? "0" : "1");
  };
  std::thread a(writer, "rwtplay");
  std::thread b(writer, "apmlive");
  a.join();
  b.join();
  EXPECT_EQ(read("Velkor", "rwtplay", "d"), "1");
  EXPECT_EQ(read("Velkor", "apmlive", "d"), "1");
  EXPECT_EQ(content().size(), std::string("[Velkor]\r\nrwtplay=1\r\napmlive=1\r\n").size());
}

// A backslash before the file name reaches the same file as the forward-slash path().
TEST_F(Profile, WindowsPathsAreMapped) {
  std::string windows_path = dir.path() + "\\Velkor.ini";
  EXPECT_TRUE(plat::profile_write("Velkor", "bwac", "0", windows_path.c_str()));
  EXPECT_EQ(content(), "[Velkor]\r\nbwac=0\r\n");
}

}  // namespace
