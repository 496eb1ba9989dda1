// Where Velkor's files really lie under UAC virtualization: the path handed to other programs,
// and the start-up notes (over the stand-in's model of a game under Program Files).
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/file_place.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "platform/standin/stand_in.h"
#include "tests/support/temp_dir.h"

namespace {

// Collects every debug-log line through the mirror hook set in SetUp, so notes() can return just
// what one call logged.
std::vector<std::string> logged;

class FilePlace : public ::testing::Test {
 protected:
  void SetUp() override {
    stand_in::reset();
    logged.clear();
    debug_log_mirror_set([](const char* line) { logged.emplace_back(line); });
    std::snprintf(log_path, sizeof log_path, "%s", drive.file("velkor-debug.txt").c_str());
    log_enabled = 1;
    std::filesystem::create_directories(game);
    stand_in::set_protected_drive(drive.path().c_str());
  }
  // Undoes the global changes made in SetUp.
  void TearDown() override {
    log_enabled = 0;
    debug_log_mirror_set(nullptr);
    stand_in::reset();
  }

  // A file as the game writes it (through the virtualization).
  static void game_writes(const std::string& path) {
    // Opening through plat::file_open while the drive is protected puts the file in the store
    // copy.
    std::FILE* file = plat::file_open(path.c_str(), "a");
    ASSERT_NE(file, nullptr);
    std::fputs("x\n", file);
    std::fclose(file);
  }
  std::string place(const std::string& path) const {
    char out[260];
    return file_place_for_others(path.c_str(), out, sizeof out);
  }
  // Clears the log, runs the start-up note for the game folder (with a trailing slash) and its
  // Velkor.ini, and returns only the lines that call logged.
  std::vector<std::string> notes() {
    logged.clear();
    virtual_store_note((game + "/").c_str(), (game + "/Velkor.ini").c_str());
    return logged;
  }

  TempDir drive;
  std::string game = drive.path() + "/Program Files (x86)/StarCraft";
  std::string store = drive.path() + "/Users/Player/AppData/Local/VirtualStore/Program Files (x86)/StarCraft";
};

TEST_F(FilePlace, OtherProgramsGetTheVirtualStoreCopyWhereTheFileLiesThere) {
  game_writes(game + "/maps/replays/gg.rep.txt");
  drive.write("Program Files (x86)/StarCraft/readme.txt", "installed\n");
  drive.write("Games/gg.rep", "elsewhere\n");
  struct Case {
    std::string path, expected;
  };
  // When the store copy is chosen, backslashes in the input come back as forward slashes. Paths
  // outside the game folder and strings that are not paths pass through unchanged.
  const Case cases[] = {
      {game + "/maps/replays/gg.rep.txt", store + "/maps/replays/gg.rep.txt"},
      {game + "\\maps\\replays\\gg.rep.txt", store + "/maps/replays/gg.rep.txt"},
      {game + "/readme.txt", game + "/readme.txt"},       // only the original: where it lies
      {game + "/missing.rep", game + "/missing.rep"},     // nowhere: the shell says so
      {drive.file("Games/gg.rep"), drive.file("Games/gg.rep")},
      {"http://example.org/velkor", "http://example.org/velkor"},
  };
  for (const Case& c : cases) EXPECT_EQ(place(c.path), c.expected) << c.path;
  // With protection off, the same file is reported at its own game-folder path.
  stand_in::set_protected_drive(nullptr);
  EXPECT_EQ(place(game + "/maps/replays/gg.rep.txt"), game + "/maps/replays/gg.rep.txt") << "not virtualized";
}

// Exactly two lines: the store's location, then a line mentioning the protected folder. The
// location is also written to the debug log file, and an unprotected game logs nothing.
TEST_F(FilePlace, TheStartUpSaysOnceWhereTheFilesAre) {
  std::vector<std::string> lines = notes();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Velkor's files are in " + store);
  EXPECT_NE(lines[1].find("protected folder"), std::string::npos) << lines[1];
  EXPECT_NE(drive.read("velkor-debug.txt").find(store), std::string::npos);
  stand_in::set_protected_drive(nullptr);
  EXPECT_TRUE(notes().empty()) << "a game that is not virtualized";
}

TEST_F(FilePlace, AnEditedGameFolderIniIsNamedAsTheOneTheGameIgnores) {
  std::string own = game + "/Velkor.ini", copy = store + "/Velkor.ini";
  drive.write("Program Files (x86)/StarCraft/Velkor.ini", "[Velkor]\r\nrwtplay=1\r\n");
  // The game's own write goes through the virtualization and creates the store copy, whose write
  // time is the reference below.
  plat::profile_write("Velkor", "apmlive", "1", own.c_str());  // the game's write: the copy
  ASSERT_TRUE(std::filesystem::exists(copy));
  auto copy_time = std::filesystem::last_write_time(copy);
  struct Case {
    std::chrono::seconds own_after_copy;
    bool named;
  };
  // The game-folder file is set 5 s older than the copy, the same age, and 5 s newer. Only when it
  // is strictly newer do two more lines name the file that is read and the one that is ignored.
  for (Case c : {Case{std::chrono::seconds(-5), false}, Case{std::chrono::seconds(0), false},
                 Case{std::chrono::seconds(5), true}}) {
    std::filesystem::last_write_time(own, copy_time + c.own_after_copy);
    std::vector<std::string> lines = notes();
    ASSERT_EQ(lines.size(), c.named ? 4u : 2u) << c.own_after_copy.count();
    if (!c.named) continue;
    EXPECT_EQ(lines[2].rfind("Velkor reads " + copy + ":", 0), 0u) << lines[2];
    EXPECT_EQ(lines[3].rfind("Velkor ignores " + own + ",", 0), 0u) << lines[3];
  }
}

}  // namespace
