// UAC file virtualization as the plugin asks about it: the VirtualStore path of a file under
// Program Files, and a program with a manifest (this one: MinGW links its default manifest, and
// Windows virtualizes only programs without one; Wine none at all) that is not virtualized and
// sees its files where it wrote them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/virtual_store.h"
#include "tests/platform/contract/side.h"

namespace {

TEST(VirtualStore, ACopyUnderProgramFilesLiesInTheVirtualStoreWithoutTheDrive) {
  std::string path, expected;
  side::program_files_file("Velkor.ini", &path, &expected);
  char copy[260] = "junk";
  EXPECT_TRUE(plat::virtual_store_path(path.c_str(), copy, sizeof copy)) << path;
  EXPECT_EQ(std::string(copy), expected);
  char small[16] = "junk";
  EXPECT_FALSE(plat::virtual_store_path(path.c_str(), small, sizeof small)) << "a cut path names another file";
  EXPECT_STREQ(small, "");
  side::end_program_files();
}

TEST(VirtualStore, AProgramWithAManifestIsNotVirtualized) {
  EXPECT_FALSE(plat::process_virtualized());
  std::string file = side::fresh_folder() + "\\Velkor.ini";
  char copy[260] = "junk";
  EXPECT_FALSE(plat::virtual_store_path(file.c_str(), copy, sizeof copy)) << "a temporary folder is not virtualized";
  EXPECT_STREQ(copy, "");
  ASSERT_TRUE(plat::profile_write("Velkor", "apmlive", "1", file.c_str()));
  u64 seen = 0, original = 0;
  ASSERT_TRUE(plat::file_time(file.c_str(), &seen));
  ASSERT_TRUE(plat::original_file_time(file.c_str(), &original));
  EXPECT_EQ(seen, original);
  EXPECT_NE(seen, 0u);
}

}  // namespace
