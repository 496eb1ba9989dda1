// Files, folders and their attributes as the replay saver sees them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/platform.h"
#include "platform/unshared_file.h"
#include "tests/platform/contract/side.h"

namespace {

// Googletest builds a new fixture object for each test, so each test gets its own empty folder.
struct Files : ::testing::Test {
  std::string folder = side::fresh_folder();

  // Creates an empty file by opening it for writing and closing it at once. The path is returned
  // even when the open fails; that failure is recorded as non-fatal.
  std::string make_file(const std::string& name) {
    std::string path = folder + "\\" + name;
    std::FILE* file = plat::file_open(path.c_str(), "wb");
    EXPECT_NE(file, nullptr) << path;
    if (file != nullptr) std::fclose(file);
    return path;
  }
  // Returns the sorted names of all matches, or an empty list when find_first gives null. A
  // do-while is used because find_first already fills in the first match. Sorting makes the
  // comparisons independent of the order the search yields.
  std::vector<std::string> found(const std::string& pattern) {
    std::vector<std::string> names;
    plat::FoundFile file{};
    plat::FindHandle search = plat::find_first((folder + "\\" + pattern).c_str(), &file);
    if (search == nullptr) return names;
    do names.push_back(file.name);
    while (plat::find_next(search, &file));
    plat::find_close(search);
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(Files, FilesAreMadeFoundAndDeleted) {
  ASSERT_FALSE(folder.empty());
  std::string path = make_file("booyah.rep");
  EXPECT_TRUE(plat::file_exists(path.c_str()));
  EXPECT_TRUE(plat::file_delete(path.c_str()));
  EXPECT_FALSE(plat::file_exists(path.c_str()));
  // A second delete of the same path must fail.
  EXPECT_FALSE(plat::file_delete(path.c_str())) << "nothing left to delete";
  // The open must fail, because opening a file for writing does not create its missing parent
  // folder.
  EXPECT_EQ(plat::file_open((folder + "\\missing\\a.txt").c_str(), "wb"), nullptr) << "no folder is made";
}

TEST_F(Files, AttributesTellFilesFromFoldersAndMissingFilesFromMissingFolders) {
  std::string file = make_file("a.rep");
  u32 error = 0;
  // The error out-parameter is what tells the two missing cases apart below.
  u32 attributes = plat::file_attributes(file.c_str(), &error);
  ASSERT_NE(attributes, plat::INVALID_FILE_ATTRIBUTES_);
  EXPECT_EQ(attributes & plat::FILE_ATTRIBUTE_DIRECTORY_, 0u);
  EXPECT_NE(attributes & plat::FILE_ATTRIBUTE_ARCHIVE_, 0u) << "a new file is to be archived";
  EXPECT_NE(plat::file_attributes(folder.c_str(), &error) & plat::FILE_ATTRIBUTE_DIRECTORY_, 0u);

  EXPECT_EQ(plat::file_attributes((folder + "\\none.rep").c_str(), &error), plat::INVALID_FILE_ATTRIBUTES_);
  EXPECT_EQ(error, plat::ERROR_FILE_NOT_FOUND_);
  // A missing parent folder gives ERROR_PATH_NOT_FOUND instead of ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(plat::file_attributes((folder + "\\none\\a.rep").c_str(), &error), plat::INVALID_FILE_ATTRIBUTES_);
  EXPECT_EQ(error, plat::ERROR_PATH_NOT_FOUND_);
}

TEST_F(Files, HiddenAndSystemAttributesAreKept) {
  std::string sub = folder + "\\autoreplay";
  ASSERT_TRUE(plat::folder_create(sub.c_str()));
  std::string file = make_file("a.rep");
  u32 error = 0;
  // Attributes are set through side, as another program would set them, and read back through
  // plat.
  ASSERT_TRUE(side::set_attributes(sub, plat::FILE_ATTRIBUTE_HIDDEN_));
  ASSERT_TRUE(side::set_attributes(file, plat::FILE_ATTRIBUTE_SYSTEM_));
  u32 folder_attributes = plat::file_attributes(sub.c_str(), &error);
  EXPECT_NE(folder_attributes & plat::FILE_ATTRIBUTE_HIDDEN_, 0u);
  EXPECT_NE(folder_attributes & plat::FILE_ATTRIBUTE_DIRECTORY_, 0u);
  EXPECT_NE(plat::file_attributes(file.c_str(), &error) & plat::FILE_ATTRIBUTE_SYSTEM_, 0u);

  // Setting 0 must clear both hidden and system, not leave earlier bits behind.
  ASSERT_TRUE(side::set_attributes(sub, 0));
  EXPECT_EQ(plat::file_attributes(sub.c_str(), &error) & (plat::FILE_ATTRIBUTE_HIDDEN_ | plat::FILE_ATTRIBUTE_SYSTEM_), 0u);
}

TEST_F(Files, FolderLevelsAreMadeOneAtATime) {
  EXPECT_TRUE(plat::folder_create((folder + "\\maps").c_str()));
  // folder_create fails on a folder that already exists.
  EXPECT_FALSE(plat::folder_create((folder + "\\maps").c_str())) << "it exists already";
  // It also fails when a parent is missing, so each level has to be made separately.
  EXPECT_FALSE(plat::folder_create((folder + "\\x\\y").c_str())) << "its parent is missing";
  EXPECT_TRUE(plat::folder_create((folder + "\\maps\\replays").c_str()));
}

TEST_F(Files, ASearchMatchesWildcardsWithoutRegardToLetterCase) {
  for (const char* name : {"0001 Alice.rep", "0002 BOB.REP", "notes.txt", "a.txt"}) make_file(name);
  ASSERT_TRUE(plat::folder_create((folder + "\\sub").c_str()));
  EXPECT_EQ(found("*.rep"), (std::vector<std::string>{"0001 Alice.rep", "0002 BOB.REP"}));
  // "?" matches exactly one character, so "notes.txt" is left out, and "TXT" matches "txt" despite
  // the case.
  EXPECT_EQ(found("?.TXT"), std::vector<std::string>{"a.txt"});
  // "*" also yields "." and "..". In byte order "." (0x2E) sorts before the digits, and the digits
  // sort before the lowercase names.
  EXPECT_EQ(found("*"), (std::vector<std::string>{".", "..", "0001 Alice.rep", "0002 BOB.REP", "a.txt", "notes.txt", "sub"}));
  EXPECT_TRUE(found("*.mpq").empty());
  plat::FoundFile file{};
  EXPECT_EQ(plat::find_first((folder + "\\none\\*").c_str(), &file), nullptr);

  // Only "sub" starts with s, so the first entry must be the folder, with its directory bit set.
  plat::FindHandle search = plat::find_first((folder + "\\s*").c_str(), &file);
  ASSERT_NE(search, nullptr);
  EXPECT_STREQ(file.name, "sub");
  EXPECT_NE(file.attributes & plat::FILE_ATTRIBUTE_DIRECTORY_, 0u);
  plat::find_close(search);
}

}  // namespace

namespace {

// The replay's chat is written into a file nobody else has open; a watcher's handle (opened
// with the C runtime, which shares) makes the open fail as in use, a missing file does not.
TEST_F(Files, AnUnsharedOpenTellsAFileInUseFromAMissingOne) {
  std::string path = make_file("held.rep");
  bool in_use = false;
  std::FILE* watcher = plat::file_open(path.c_str(), "rb");
  ASSERT_NE(watcher, nullptr);
  // A plain open by the watcher is enough to make the unshared open fail, with in_use reported.
  EXPECT_EQ(plat::file_open_unshared(path.c_str(), &in_use), nullptr);
  EXPECT_TRUE(in_use);
  std::fclose(watcher);

  // Once the watcher has closed the file, the same open succeeds and in_use is reset to false.
  std::FILE* file = plat::file_open_unshared(path.c_str(), &in_use);
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(in_use);
  bool also = false;
  // The unshared handle itself also keeps a second unshared open out.
  EXPECT_EQ(plat::file_open_unshared(path.c_str(), &also), nullptr) << "no one else while it is open";
  EXPECT_TRUE(also);
  std::fclose(file);

  // in_use is preset to true to show that a missing file sets it back to false.
  in_use = true;
  EXPECT_EQ(plat::file_open_unshared((folder + "\\missing.rep").c_str(), &in_use), nullptr);
  EXPECT_FALSE(in_use);
}

}  // namespace
