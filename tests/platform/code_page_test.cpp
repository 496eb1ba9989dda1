// The stand-in's system code page: what a test or scenario sets is what the plugin reads, and a
// reset brings back the western one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/code_page.h"
#include "platform/folders.h"
#include "platform/platform.h"
#include "platform/standin/stand_in.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(StandInCodePage, TheSystemCodePageIsSetAndResetToWestern) {
  stand_in::reset();
  EXPECT_EQ(plat::system_code_page(), 1252u);
  EXPECT_FALSE(plat::dbcs_lead_byte(0, 0xB0));

  struct Case {
    u32 page;
    u8 byte;
    bool lead;
  } cases[] = {
      {949, 0xB0, true}, {949, 0x80, false}, {932, 0xA0, false}, {932, 0x9F, true}, {936, 0xFE, true}, {950, 0xFF, false},
  };
  for (const Case& c : cases) {
    stand_in::set_system_code_page(c.page);
    EXPECT_EQ(plat::system_code_page(), c.page);
    EXPECT_EQ(plat::dbcs_lead_byte(0, c.byte), c.lead) << c.page << " " << int{c.byte} << ": CP_ACP is the set page";
  }
  stand_in::reset();
  EXPECT_EQ(plat::system_code_page(), 1252u);
}

// Windows reads a path in the system's code page: in Japanese "\x95\x5C" is one character, whose
// second byte has the value of a backslash and separates nothing.
TEST(StandInCodePage, PathsKeepTheSecondByteOfACharacter) {
  TempDir dir;
  struct Case {
    u32 page;
    const char* name;       // the Windows name under dir
    const char* host_name;  // the file the host holds
  } cases[] = {
      {932, "\x95\x5Cx.txt", "\x95\x5Cx.txt"},
      {932, "\x83\x7C\\y.txt", "\x83\x7C/y.txt"},
      {1252, "a\x95\\z.txt", "a\x95/z.txt"},
  };
  std::filesystem::create_directories(dir.file("\x83\x7C"));
  std::filesystem::create_directories(dir.file("a\x95"));
  for (const Case& c : cases) {
    stand_in::set_system_code_page(c.page);
    std::string path = dir.path() + "\\" + c.name;
    std::FILE* file = plat::file_open(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << c.name;
    std::fclose(file);
    EXPECT_TRUE(std::filesystem::exists(dir.file(c.host_name))) << c.name;
    u32 error = 0;
    EXPECT_NE(plat::file_attributes(path.c_str(), &error), plat::INVALID_FILE_ATTRIBUTES_) << c.name;
  }
  stand_in::reset();
}

}  // namespace
