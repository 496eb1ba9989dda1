// The stand-in's UAC file virtualization: a game folder under DRIVE/Program Files (x86), whose
// writes land in the VirtualStore as Windows puts them there, and the shell's program that
// finds only the original folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/strict.h"
#include "platform/virtual_store.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<std::string> faults;

// Each test gets a fresh TempDir as the drive, with one original file in the game folder. The
// drive is marked protected, so plat calls on paths under its Program Files (x86) are redirected.
class VirtualStore : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset comes first so that it cannot wipe the observer and the protected drive set after it.
    stand_in::reset();
    faults.clear();
    stand_in::set_fault_observer([](const char* text) { faults.emplace_back(text); });
    std::filesystem::create_directories(game);
    // Written through the host file system before the drive is protected, so this file lands in
    // the game folder itself and becomes the original.
    drive.write("Program Files (x86)/StarCraft/original.txt", "original\n");
    stand_in::set_protected_drive(drive.path().c_str());
  }
  void TearDown() override {
    stand_in::reset();
    stand_in::set_fault_observer(nullptr);
  }

  std::string in_game(const std::string& name) const { return game + "/" + name; }
  std::string in_store(const std::string& name) const { return store + "/" + name; }

  // Reads by host path with plain stdio, bypassing plat, so it sees the real file at that path; a
  // missing file gives "".
  static std::string content(const std::string& host) {
    std::string text;
    if (std::FILE* file = std::fopen(host.c_str(), "rb")) {
      for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
      std::fclose(file);
    }
    return text;
  }
  // Opens through plat::file_open, so virtualization applies; a failed ASSERT here only returns
  // from this helper.
  static void write(const char* path, const char* mode, const char* text) {
    std::FILE* file = plat::file_open(path, mode);
    ASSERT_NE(file, nullptr) << path;
    std::fputs(text, file);
    std::fclose(file);
  }

  TempDir drive;
  // These members are declared after drive, so drive.path() is already valid when they are
  // initialized.
  std::string game = drive.path() + "/Program Files (x86)/StarCraft";
  std::string store = drive.path() + "/Users/Player/AppData/Local/VirtualStore/Program Files (x86)/StarCraft";
};

TEST_F(VirtualStore, ThePathOfTheCopyIsTheStoreFollowedByThePathWithoutTheDrive) {
  struct Case {
    std::string path;
    std::string copy;  // "" when the path is not virtualized
  };
  // Backslashes are accepted and come out as forward slashes. The Program Files folder itself maps
  // to the store without StarCraft. A sibling whose name only begins with "Program Files (x86)" is
  // not redirected, and neither is a path outside it.
  const Case cases[] = {
      {in_game("Velkor.ini"), in_store("Velkor.ini")},
      {game + "\\maps\\replays\\gg.rep", in_store("maps/replays/gg.rep")},
      {drive.path() + "/Program Files (x86)", store.substr(0, store.size() - std::string("/StarCraft").size())},
      {drive.path() + "/Program Files (x86) old/Velkor.ini", ""},
      {drive.path() + "/Users/Player/Velkor.ini", ""},
      {"http://example.org/", ""},
  };
  EXPECT_TRUE(plat::process_virtualized());
  for (const Case& c : cases) {
    // The "junk" preset shows that out is set to "" when no copy path is produced.
    char out[260] = "junk";
    EXPECT_EQ(plat::virtual_store_path(c.path.c_str(), out, sizeof out), !c.copy.empty()) << c.path;
    EXPECT_EQ(std::string(out), c.copy) << c.path;
  }
  // Eight bytes cannot hold the copy's path, so the call fails.
  char small[8];
  EXPECT_FALSE(plat::virtual_store_path(in_game("Velkor.ini").c_str(), small, sizeof small));
  // Once the protected drive is cleared, the process is no longer virtualized and no path maps.
  stand_in::set_protected_drive(nullptr);
  char out[260];
  EXPECT_FALSE(plat::process_virtualized());
  EXPECT_FALSE(plat::virtual_store_path(in_game("Velkor.ini").c_str(), out, sizeof out));
}

TEST_F(VirtualStore, NewFilesLandInTheStoreAndWritesToAnOriginalCopyItFirst) {
  // A new file opened with "a+" is created only in the store.
  write(in_game("velkor-debug.txt").c_str(), "a+", "line\n");
  // Appending to an original first copies it into the store; the original keeps its bytes.
  write(in_game("original.txt").c_str(), "a+", "appended\n");
  EXPECT_FALSE(std::filesystem::exists(in_game("velkor-debug.txt")));
  EXPECT_EQ(content(in_store("velkor-debug.txt")), "line\n");
  EXPECT_EQ(content(in_game("original.txt")), "original\n");
  EXPECT_EQ(content(in_store("original.txt")), "original\nappended\n");
  // The game reads its own writes at the game folder's path; another program the originals.
  std::FILE* file = plat::file_open(in_game("original.txt").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  char line[32] = {};
  // 18 bytes are "original\n" (9) plus "appended\n" (9), so the game's read goes to the store
  // copy.
  EXPECT_EQ(std::fread(line, 1, sizeof line - 1, file), 18u);
  std::fclose(file);
  EXPECT_TRUE(plat::file_exists(in_game("velkor-debug.txt").c_str()));
  stand_in::WithoutVirtualization other_program;
  // With virtualization off, only the host folder is searched, so the store-only file is not
  // found.
  EXPECT_FALSE(plat::file_exists(in_game("velkor-debug.txt").c_str()));
}

TEST_F(VirtualStore, ProfilesFoldersAndSearchesSeeTheGamesView) {
  ASSERT_TRUE(plat::profile_write("Velkor", "apmlive", "1", in_game("Velkor.ini").c_str()));
  char value[8] = {};
  plat::profile_read("Velkor", "apmlive", "", value, sizeof value, in_game("Velkor.ini").c_str());
  EXPECT_STREQ(value, "1");
  EXPECT_FALSE(std::filesystem::exists(in_game("Velkor.ini")));
  EXPECT_TRUE(std::filesystem::exists(in_store("Velkor.ini")));

  EXPECT_TRUE(plat::folder_create(in_game("autoreplay").c_str()));
  // The second create fails because the store already holds the folder.
  EXPECT_FALSE(plat::folder_create(in_game("autoreplay").c_str())) << "it exists in the game's view";
  EXPECT_TRUE(std::filesystem::is_directory(in_store("autoreplay")));
  EXPECT_FALSE(std::filesystem::exists(in_game("autoreplay")));
  u32 error = 0;
  // The attributes come from the store copy, since the game folder has no autoreplay.
  EXPECT_NE(plat::file_attributes(in_game("autoreplay").c_str(), &error) & plat::FILE_ATTRIBUTE_DIRECTORY_, 0u);

  // One listing of both folders, a name once (with the folder's own entries, as Windows lists).
  write(in_game("original.txt").c_str(), "r+", "O");
  std::vector<std::string> names;
  plat::FoundFile found{};
  plat::FindHandle search = plat::find_first((game + "/*.*").c_str(), &found);
  for (bool more = search != nullptr; more; more = plat::find_next(search, &found)) names.emplace_back(found.name);
  plat::find_close(search);
  // Sorted because the test does not rely on the order of the merged listing.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".", "..", "Velkor.ini", "original.txt"}));
}

TEST_F(VirtualStore, CreateNewFailsOnAnOriginalAndDeleteTakesOnlyTheCopy) {
  // Exclusive create ("x") fails because the original exists in the game's view.
  EXPECT_EQ(plat::file_open(in_game("original.txt").c_str(), "wbx"), nullptr);
  write(in_game("original.txt").c_str(), "a", "more\n");
  // Deletion removes only the store copy made by the append; the original stays.
  EXPECT_TRUE(plat::file_delete(in_game("original.txt").c_str()));
  EXPECT_FALSE(std::filesystem::exists(in_store("original.txt")));
  EXPECT_EQ(content(in_game("original.txt")), "original\n");
  // Now only the original is left, and it cannot be deleted through this path.
  EXPECT_FALSE(plat::file_delete(in_game("original.txt").c_str()));
}

TEST_F(VirtualStore, OutsideTheProtectedFolderNothingIsRedirected) {
  std::string elsewhere = drive.file("Games/notes.txt");
  std::filesystem::create_directories(drive.file("Games"));
  write(elsewhere.c_str(), "w", "x");
  EXPECT_EQ(content(elsewhere), "x");
  // No Users tree appears, so nothing was written to a store.
  EXPECT_FALSE(std::filesystem::exists(drive.file("Users")));
}

TEST_F(VirtualStore, TheShellsProgramFindsOnlyTheOriginalFolder) {
  write(in_game("gg.rep.txt").c_str(), "w", "00:00:00 gg\r\n");
  // An original and a store file opened by their host paths give the same result and report no
  // fault.
  EXPECT_EQ(plat::shell_open(in_game("original.txt").c_str()), 42u);
  EXPECT_EQ(plat::shell_open(in_store("gg.rep.txt").c_str()), 42u);
  EXPECT_TRUE(faults.empty());
  // The file exists only in the store, so the program run by the shell would not find it at the
  // game path; one fault naming the VirtualStore is expected.
  plat::shell_open(in_game("gg.rep.txt").c_str());
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("VirtualStore"), std::string::npos) << faults[0];
  // An original with a newer copy in the store: the program would show the older file.
  write(in_game("original.txt").c_str(), "a", "newer\n");
  plat::shell_open(in_game("original.txt").c_str());
  EXPECT_EQ(faults.size(), 2u);
}

TEST_F(VirtualStore, TimesOfTheCopyAndOfTheOriginal) {
  write(in_game("original.txt").c_str(), "a", "x");
  auto copy_time = std::filesystem::last_write_time(in_store("original.txt"));
  std::filesystem::last_write_time(in_game("original.txt"), copy_time + std::chrono::seconds(5));
  u64 seen = 0, original = 0;
  ASSERT_TRUE(plat::file_time(in_game("original.txt").c_str(), &seen));
  ASSERT_TRUE(plat::original_file_time(in_game("original.txt").c_str(), &original));
  // FILETIME counts 100 ns units, so 5 s is 5 × 10^7. file_time gives the copy's time,
  // original_file_time the original's.
  EXPECT_EQ(original - seen, 50000000u) << "five seconds in FILETIME units";
  EXPECT_FALSE(plat::original_file_time(in_game("missing.txt").c_str(), &original));
}

}  // namespace
