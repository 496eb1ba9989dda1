// The automatic replay names: the next number from the autoreplay folder, the players text and
// the cases in which no automatic save is made.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/game_map.h"
#include "core/plugin_state.h"
#include "platform/folders.h"
#include "platform/standin/stand_in.h"
#include "replay/autoreplay.h"
#include "tests/replay/replay_support.h"

namespace {

class Autoreplay : public rwt_test::ReplayTest {
 protected:
  void SetUp() override {
    ReplayTest::SetUp();
    player(0, "Alice");
    player(1, "Bob");
  }

  static void player(u32 slot, const char* name, u32 occupied = 1) {
    u32 entry = game::player_name_table.entry(slot);
    std::strcpy(game_chars(entry), name);
    game::player_name_record::occupied.set(entry, occupied);
  }

  std::string folder() const { return dir.file("maps/replays/autoreplay"); }
  void files(const std::vector<std::string>& names) const {
    for (const std::string& name : names) dir.write("maps/replays/autoreplay/" + name, "");
  }
  static std::string name() {
    char buffer[autoreplay_name_size];
    std::memset(buffer, 'x', sizeof buffer);
    autoreplay_name(buffer);
    return buffer;
  }
};

TEST_F(Autoreplay, TheFolderIsCreatedAndTheFirstReplayIsNumberOne) {
  EXPECT_EQ(autoreplay_next_number(), 1);
  u32 error = 0;
  EXPECT_EQ(plat::file_attributes(folder().c_str(), &error) & plat::FILE_ATTRIBUTE_DIRECTORY_,
            plat::FILE_ATTRIBUTE_DIRECTORY_);
  EXPECT_EQ(autoreplay_next_number(), 1) << "an empty folder";
}

TEST_F(Autoreplay, NumbersFollowTheHighestNameThatStartsWithFourDigits) {
  struct Case {
    std::vector<std::string> names;
    i32 next;
  };
  const Case cases[] = {
      {{"0007 x.rep", "12ab.rep", "notes.rep"}, 8},
      {{"0003.rep", "0012 a.REP", "0011 b.rep", "0020.txt", "999.rep"}, 13},
      {{"9997 a.rep"}, 9998},
      {{"9998 a.rep"}, -1},
      {{"9999 a.rep", "0001 b.rep"}, -1},
      {{"abcd.rep", "12.rep"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.front());
    std::filesystem::remove_all(folder());
    std::filesystem::create_directories(folder());
    files(c.names);
    EXPECT_EQ(autoreplay_next_number(), c.next);
  }
}

TEST_F(Autoreplay, NoNumberWhereTheFolderCannotBeUsed) {
  std::filesystem::create_directories(folder());
  stand_in::set_file_attributes(folder().c_str(), plat::FILE_ATTRIBUTE_HIDDEN_);
  EXPECT_EQ(autoreplay_next_number(), -1) << "hidden";
  stand_in::set_file_attributes(folder().c_str(), plat::FILE_ATTRIBUTE_SYSTEM_);
  EXPECT_EQ(autoreplay_next_number(), -1) << "system";
  stand_in::set_file_attributes(folder().c_str(), 0);
  EXPECT_EQ(autoreplay_next_number(), 1);

  std::filesystem::remove_all(folder());
  dir.write("maps/replays/autoreplay", "a file");
  EXPECT_EQ(autoreplay_next_number(), -1) << "no folder";

  std::filesystem::remove_all(dir.file("maps"));
  EXPECT_EQ(autoreplay_next_number(), -1) << "maps\\replays is missing: only the last level is created";
  EXPECT_FALSE(std::filesystem::exists(folder()));
}

TEST_F(Autoreplay, TheNameCarriesTheFirstLettersOfEachPlayer) {
  player(1, "Bob_the_Builder");
  EXPECT_EQ(name(), "autoreplay\\0001 Alice Bob_th");
  EXPECT_STREQ(autoreplay_rwt_name, "autoreplay\\0001 Alice Bob_th.rep");

  player(2, "Carol", 0);  // a slot that takes no part
  player(3, "");
  player(4, "a:b\x01|");
  EXPECT_EQ(name(), "autoreplay\\0001 Alice Bob_th a-b--");

  const char* long_names[] = {"Zealot1", "Zergling2", "Hydralisk", "Ultralisk", "Mutalisk", "Overlord", "Guardian",
                              "Defiler"};
  for (u32 slot = 0; slot < 8; ++slot) player(slot, long_names[slot]);
  EXPECT_EQ(name(), "autoreplay\\0001 Zealot Zergli Hydral U") << "the players text is cut to 23 characters";
}

TEST_F(Autoreplay, NoNameWhenNoNumberIsLeftOrThePathDoesNotFit) {
  std::filesystem::create_directories(folder());
  files({"0001 Alice Bob.rep"});
  EXPECT_EQ(name(), "autoreplay\\0002 Alice Bob");
  files({"9998 last.rep"});
  EXPECT_EQ(name(), "");

  // A game folder so deep that the folder fits in 260 bytes but the replay's path does not.
  std::string deep = dir.path() + "/" + std::string(220 - dir.path().size(), 'd');
  std::filesystem::create_directories(deep + "/maps/replays");
  std::snprintf(game_directory, sizeof game_directory, "%s\\", deep.c_str());
  EXPECT_EQ(autoreplay_next_number(), 1);
  EXPECT_EQ(name(), "");
}

// A game whose replay is not saved automatically says why in the debug log, once.
TEST_F(Autoreplay, TheDebugLogSaysWhyNoReplayWasSaved) {
  struct Case {
    const char* scene;
    std::function<void()> set;
    const char* why;
  } cases[] = {
      {"hidden", [this] { stand_in::set_file_attributes(folder().c_str(), plat::FILE_ATTRIBUTE_HIDDEN_); },
       "maps\\replays\\autoreplay\\\" is hidden or a system folder"},
      {"system", [this] { stand_in::set_file_attributes(folder().c_str(), plat::FILE_ATTRIBUTE_SYSTEM_); },
       "maps\\replays\\autoreplay\\\" is hidden or a system folder"},
      {"a file",
       [this] {
         std::filesystem::remove_all(folder());
         dir.write("maps/replays/autoreplay", "a file");
       },
       "maps\\replays\\autoreplay\\\" cannot be read (error "},  // a file's name with a backslash after it
      {"no maps\\replays", [this] { std::filesystem::remove_all(dir.file("maps")); },
       "maps\\replays\\autoreplay\\\" cannot be read (error 3)"},
      {"numbers used up", [this] { files({"9998 last.rep"}); },
       "no number is left in \""},
      {"deep path",
       [this] {
         std::string deep = dir.path() + "/" + std::string(220 - dir.path().size(), 'd');
         std::filesystem::create_directories(deep + "/maps/replays");
         std::snprintf(game_directory, sizeof game_directory, "%s\\", deep.c_str());
       },
       "the replay's path would be longer than 259 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    std::filesystem::remove_all(dir.file("maps"));
    std::filesystem::create_directories(folder());
    stand_in::set_file_attributes(folder().c_str(), 0);
    std::snprintf(game_directory, sizeof game_directory, "%s\\", dir.path().c_str());
    c.set();
    dir.write("velkor-debug.txt", "");
    EXPECT_EQ(name(), "");
    std::string text = log();
    std::size_t first = text.find("-> Autoreplay not saved: ");
    EXPECT_NE(first, std::string::npos) << text;
    EXPECT_NE(text.find(c.why), std::string::npos) << text;
    EXPECT_EQ(text.find("Autoreplay not saved", first + 3 + 1), std::string::npos) << "once: " << text;
  }
  std::filesystem::remove_all(dir.file("maps"));
  std::filesystem::create_directories(folder());
  std::snprintf(game_directory, sizeof game_directory, "%s\\", dir.path().c_str());
  dir.write("velkor-debug.txt", "");
  EXPECT_EQ(name(), "autoreplay\\0001 Alice Bob");
  EXPECT_EQ(log().find("Autoreplay not saved"), std::string::npos) << log();
}

TEST_F(Autoreplay, SanitizingReplacesWhatNoFileNameHolds) {
  char text[] = "a\"b/c:d<e>f\\g|h\x1fi\x7fj\xe9k l?m*n";
  filename_sanitize(text);
  EXPECT_STREQ(text, "a-b-c-d-e-f-g-h-i\x7fj\xe9k l-m-n");
}

// Names that Windows refuses as file names ('?' and '*' are its wildcards): the replay is
// saved under a name it takes.
TEST_F(Autoreplay, ForbiddenCharactersOfPlayerNamesAreReplaced) {
  struct Case {
    const char* name;
    const char* saved;
  } cases[] = {
      {"Who?", "autoreplay\\0001 Alice Who-"},
      {"a:\"b\"", "autoreplay\\0001 Alice a--b-"},
      {"*<|>*", "autoreplay\\0001 Alice -----"},
      {"\x01\x1f/\\x", "autoreplay\\0001 Alice ----x"},
  };
  for (const Case& c : cases) {
    player(1, c.name);
    EXPECT_EQ(name(), c.saved) << c.name;
    EXPECT_EQ(std::string(autoreplay_rwt_name), std::string(c.saved) + ".rep");
  }
}

// On a Korean, Chinese or Japanese system a name's characters may take two bytes: the cuts at 6
// bytes a name and 23 for all keep each character whole, so no half character joins the space
// or the ".rep" after it. "\xB1\xE8\xC3\xB6\xBC\xF6" is a Korean name of three characters.
TEST_F(Autoreplay, CutsKeepDoubleByteCharactersWhole) {
  const char korean[] = "\xB1\xE8\xC3\xB6\xBC\xF6";
  const std::string a_korean = std::string("a") + korean;  // its 6th byte is a lead byte
  struct Case {
    u32 code_page;
    std::vector<std::string> names;
    std::string players;
  } cases[] = {
      {949, {"Alice", a_korean}, " Alice a\xB1\xE8\xC3\xB6"},
      {1252, {"Alice", a_korean}, " Alice a\xB1\xE8\xC3\xB6\xBC"},  // one byte a character there
      {949, {"Alice", korean}, std::string(" Alice ") + korean},
      // 23 bytes end inside the fourth name's second character: the cut takes the first only.
      {949, {"Alice", "Bob", korean, korean}, std::string(" Alice Bob ") + korean + " \xB1\xE8\xC3\xB6"},
      {1252, {"Alice", "Bob", korean, korean}, std::string(" Alice Bob ") + korean + " \xB1\xE8\xC3\xB6\xBC"},
      {936, {"Al", "\xB0"}, " Al"},  // a name that ends in half a character
      // A Japanese character whose second byte is a backslash or a bar is no forbidden character.
      {932, {"\x95\x5C\x83\x7C"}, " \x95\x5C\x83\x7C"},
      {1252, {"\x95\x5C\x83\x7C"}, " \x95-\x83-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code_page);
    stand_in::set_system_code_page(c.code_page);
    for (u32 slot = 0; slot < 8; ++slot) player(slot, slot < c.names.size() ? c.names[slot].c_str() : "");
    EXPECT_EQ(name(), "autoreplay\\0001" + c.players);
  }
}

}  // namespace
