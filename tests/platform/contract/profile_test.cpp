// Private-profile files as GetPrivateProfileStringA and WritePrivateProfileStringA treat them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "tests/platform/contract/side.h"

namespace {

struct Profile : ::testing::Test {
  // The ini file is not created here; the first test reads it while it is still missing.
  std::string path = side::fresh_folder() + "\\Velkor.ini";

  void write_file(const char* text) {
    std::FILE* file = plat::file_open(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs(text, file);
    std::fclose(file);
  }
  // Reads the whole file as raw bytes, 512 at a time. The result is empty when the file cannot be
  // opened.
  std::string contents() {
    std::string text;
    if (std::FILE* file = plat::file_open(path.c_str(), "rb")) {
      char buffer[512];
      for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
      std::fclose(file);
    }
    return text;
  }
  // size may be less than 64 to test cutting, but it must not exceed the 64-byte buffer.
  // "unchanged" is visible only if profile_read writes nothing at all.
  std::string read(const char* section, const char* key, u32 size = 64, u32* copied = nullptr) {
    char out[64] = "unchanged";
    u32 count = plat::profile_read(section, key, "fallback", out, size, path.c_str());
    if (copied != nullptr) *copied = count;
    return out;
  }
};

TEST_F(Profile, AMissingFileSectionOrKeyGivesTheDefault) {
  u32 copied = 0;
  EXPECT_EQ(read("Velkor", "rwtplay", 64, &copied), "fallback");
  // 8 is the length of "fallback" without its terminator.
  EXPECT_EQ(copied, 8u);
  write_file("[Velkor]\r\nrwtplay=1\r\n");
  EXPECT_EQ(read("Servers", "rwtplay"), "fallback");
  EXPECT_EQ(read("Velkor", "apmlive"), "fallback");
  EXPECT_EQ(read("velkor", "RWTPLAY"), "1") << "sections and keys in any letter case";
}

TEST_F(Profile, ValuesLoseTheirBlanksAndQuotesAndAreCutToTheBuffer) {
  write_file("[Velkor]\r\nspaced =  a b  \r\nquoted=\"x y\"\r\nsingle='q'\r\nlong=0123456789abcdef\r\nempty=\r\n");
  EXPECT_EQ(read("Velkor", "spaced"), "a b");
  EXPECT_EQ(read("Velkor", "quoted"), "x y");
  EXPECT_EQ(read("Velkor", "single"), "q");
  EXPECT_EQ(read("Velkor", "empty"), "") << "an empty value is a value";
  u32 copied = 0;
  EXPECT_EQ(read("Velkor", "long", 8, &copied), "0123456");
  // A size of 8 leaves room for 7 characters plus the terminator, so "0123456" is returned and the
  // count is 7.
  EXPECT_EQ(copied, 7u) << "size - 1 when the value is cut";
}

TEST_F(Profile, AWriteCreatesTheFileAndSectionAndKeepsTheOtherLines) {
  ASSERT_TRUE(plat::profile_write("Velkor", "rwtplay", "1", path.c_str()));
  EXPECT_EQ(read("Velkor", "rwtplay"), "1");

  // The file is rewritten with a comment line and a second section, so that the three writes below
  // must replace one key, add another and append a new section.
  write_file("; the player's notes\r\n[Other]\r\nkey=value\r\n[Velkor]\r\napmlive=0\r\n");
  ASSERT_TRUE(plat::profile_write("Velkor", "apmlive", "1", path.c_str()));
  ASSERT_TRUE(plat::profile_write("Velkor", "rwtplay", "1", path.c_str()));
  ASSERT_TRUE(plat::profile_write("Servers", "ladder", "127.0.0.2", path.c_str()));
  std::string text = contents();
  EXPECT_NE(text.find("; the player's notes"), std::string::npos) << text;
  // The old "apmlive=0" must be gone, which shows the key was replaced in place rather than
  // appended.
  EXPECT_EQ(text.find("apmlive=0"), std::string::npos) << "replaced in place:\n" << text;
  EXPECT_EQ(read("Other", "key"), "value");
  EXPECT_EQ(read("Velkor", "apmlive"), "1");
  EXPECT_EQ(read("Velkor", "rwtplay"), "1");
  EXPECT_EQ(read("Servers", "ladder"), "127.0.0.2");
  EXPECT_LT(text.find("[Other]"), text.find("[Velkor]")) << "sections keep their order";
}

}  // namespace
