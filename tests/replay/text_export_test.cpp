// The chat of a replay exported as a text file and the replay and the web site handed to their
// programs: the files written, the messages for every answer of the shell.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_parse.h"
#include "core/game_map.h"
#include "core/product.h"
#include "platform/standin/stand_in.h"
#include "replay/rwt_load.h"
#include "replay/text_export.h"
#include "replay/text_store.h"
#include "state/match_state.h"
#include "tests/replay/replay_support.h"

namespace {

using rwt_test::entry;
using rwt_test::section;

// Lines shown as errors in a game start with this byte, so error() builds the form the tests
// expect.
constexpr char error_prefix = 0x06;  // level-1 lines in a game

std::string error(const std::string& text) { return std::string(1, error_prefix) + text; }

class TextExport : public rwt_test::ReplayTest {
 protected:
  void SetUp() override {
    ReplayTest::SetUp();
    // Each test starts in a replay, watching game.rep, with every other match field cleared.
    match = MatchState{};
    match.is_replay = 1;
    watch("game.rep");
  }
  void TearDown() override {
    match = MatchState{};
    ReplayTest::TearDown();
  }

  // The replay being watched: its path in the game's replay path buffer.
  void watch(const std::string& name) {
    path = replay_file(name);
    // Clearing the whole buffer first means a longer earlier path leaves no tail after the new
    // one.
    std::memset(game::replay_file_path.chars(), 0, game::replay_file_path.size);
    std::strcpy(game::replay_file_path.chars(), path.c_str());
  }
  // The store of the Done-when replay: the banner at frame 1, first-person records, "gg" at 2300.
  void banner_and_gg() {
    text_store_add(1, "Replay saved by Alice with Velkor 1.0.0.0");
    text_store_add(1, "^0|");
    text_store_add(1, "~1|2|3|4|");
    text_store_add(2300, "gg");
    text_store_add(2300, "~5|6|7|8|");
    text_store.play_cursor = 0;
  }
  // The export sits next to the replay, under its name with ".txt" added.
  std::string exported() const { return read_replay("game.rep.txt"); }
  bool export_exists() const { return std::filesystem::exists(path + ".txt"); }
  // command_parse returns 1 for a handled command; anything else stops the test here.
  void run(const char* command) { ASSERT_EQ(command_parse(command), 1u) << command; }

  std::string path;
};

// Frame 1 shows as 00:00:00 and frame 2300 as 00:01:40. The record lines "^0|", "~1|2|3|4|" and
// "~5|6|7|8|" are left out, and lines end in CR LF.
const char banner_and_gg_text[] = "00:00:00 Replay saved by Alice with Velkor 1.0.0.0\r\n00:01:40 gg\r\n";

TEST_F(TextExport, WritesTheTextLinesWithTheirTimesAndLeavesFirstPersonRecordsOut) {
  banner_and_gg();
  // Returns 0 on success and shows nothing.
  ASSERT_EQ(rwt_export_text((path + ".txt").c_str()), 0u);
  EXPECT_EQ(exported(), banner_and_gg_text);
  EXPECT_TRUE(shown().empty());
}

TEST_F(TextExport, LongTextsAreCutAndAnEmptyStoreGivesAnEmptyFile) {
  text_store_add(23, std::string(2000, 'x').c_str());
  ASSERT_EQ(rwt_export_text((path + ".txt").c_str()), 0u);
  // Frame 23 shows as 00:00:01, and the 2000-character text is cut to its first 1011 characters.
  EXPECT_EQ(exported(), "00:00:01 " + std::string(1011, 'x') + "\r\n");

  text_store_reset();
  // An empty store still creates a file, an empty one; a different name avoids the file written
  // above.
  ASSERT_EQ(rwt_export_text((path + ".other.txt").c_str()), 0u);
  EXPECT_EQ(read_replay("game.rep.other.txt"), "");
}

TEST_F(TextExport, AnExistingFileIsNeverWrittenOver) {
  banner_and_gg();
  write_replay("game.rep.txt", "mine");
  // Returns 1 and leaves the existing file's content unchanged.
  EXPECT_EQ(rwt_export_text((path + ".txt").c_str()), 1u);
  EXPECT_EQ(exported(), "mine");
  EXPECT_EQ(shown(), std::vector<std::string>{error("Cant open textfile in writte mode: \"" + path + ".txt\"")});
}

// The file system refuses to let the file grow past 100 bytes: the export fails and leaves no
// half file behind (a later run would take it for a finished export).
TEST_F(TextExport, AFailedWriteLeavesNoPartialFile) {
  for (u32 i = 1; i <= 200; ++i) text_store_add(i * 23, "a line of the game that fills the file quickly");
  text_store.play_cursor = 0;
  struct sigaction ignore {}, old_action {};
  // With SIGXFSZ ignored, writing past the size limit fails with an error instead of ending the
  // test process.
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &old_action);
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  rlimit small = old_limit;
  // Each exported line is 57 bytes (9 for the time, 46 of text, 2 for CR LF), so the second line
  // already passes 100 bytes.
  small.rlim_cur = 100;
  setrlimit(RLIMIT_FSIZE, &small);
  run("/rwtexport");
  // The limit and the handler are restored right after the command, so the checks and later tests
  // run with the old ones.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  sigaction(SIGXFSZ, &old_action, nullptr);

  // The partial file has been removed, and no open was requested.
  EXPECT_FALSE(export_exists());
  EXPECT_EQ(shown(), std::vector<std::string>{error("Unable to create the chat file")});
  EXPECT_TRUE(stand_in::shell_opens().empty()) << "nothing to open";
}

TEST_F(TextExport, RwtexportWritesOnceAndOpensTheSameFileEachTime) {
  banner_and_gg();
  run("/rwtexport");
  EXPECT_EQ(exported(), banner_and_gg_text);
  EXPECT_EQ(shown(), std::vector<std::string>{"The notepad should now open"});

  // The second run finds the file and only opens it, so this line must stay out of the export.
  text_store_add(2400, "later line");  // a second run must not write it
  run("/rwtexport");
  EXPECT_EQ(exported(), banner_and_gg_text);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Text file already found, skipping exporting again",
                                               "The notepad should now open"}));
  // Both runs open the same path.
  EXPECT_EQ(stand_in::shell_opens(), (std::vector<std::string>{path + ".txt", path + ".txt"}));
}

TEST_F(TextExport, RwtexportSaysWhatTheShellAnswered) {
  banner_and_gg();
  struct Case {
    stand_in::ShellAnswer answer;
    std::string said;
  } cases[] = {
      {stand_in::ShellAnswer::ok, "The notepad should now open"},
      {stand_in::ShellAnswer::unassociated,
       error("Error: the .txt files are not correctly associated. Make sure you can open .txt files in the explorer.")},
      {stand_in::ShellAnswer::fail, error("Error: unable to find the notepad or the program associated with text files")},
  };
  for (const Case& c : cases) {
    stand_in::set_shell_answer(c.answer);
    // Only the last line is compared, since runs after the first also show the line about the file
    // already existing.
    run("/rwtexport");
    std::vector<std::string> lines = shown();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.said);
  }
}

TEST_F(TextExport, RwtexportNeedsAReplayWithText) {
  // SetUp leaves the store empty, so there is nothing to export.
  run("/rwtexport");  // the store is empty: no section in this replay
  EXPECT_EQ(shown(), std::vector<std::string>{error("Cant export the text: this replay is not a RWT")});

  // A replay read from a file without a section leaves the store empty too.
  write_replay("plain.rep", rwt_test::replay_bytes(600, 3));
  watch("plain.rep");
  // Loading a file with no section leaves the store empty; shown() then drains the load's own
  // lines.
  rwt_load(path.c_str());
  shown();
  run("/rwtexport");
  EXPECT_EQ(shown(), std::vector<std::string>{error("Cant export the text: this replay is not a RWT")});
  EXPECT_FALSE(export_exists());
  EXPECT_TRUE(stand_in::shell_opens().empty());
}

TEST_F(TextExport, ALiveGameGetsTheReplayNoteAndTheMenusNothing) {
  banner_and_gg();
  match.is_replay = 0;
  match.is_live_game = 1;
  run("/rwtexport");
  run("/bwchart");
  // During a live game both commands answer with the same note.
  EXPECT_EQ(shown(), (std::vector<std::string>{error("Error: you must be in a replay to open it"),
                                               error("Error: you must be in a replay to open it")}));
  // In state 0, with is_replay still 1, the commands show and log nothing, so the log holds the
  // note exactly twice.
  game::game_state.set(0);  // the menus; the flags keep their values after a game
  match.is_replay = 1;
  run("/rwtexport");
  run("/bwchart");
  EXPECT_TRUE(shown().empty());
  std::string all = log();
  std::size_t said = 0;
  // Counts every occurrence of the note in the whole log.
  for (std::size_t at = all.find("replay to open it"); at != std::string::npos; at = all.find("replay to open it", at + 1))
    ++said;
  EXPECT_EQ(said, 2u) << "said during the game only";
  EXPECT_FALSE(export_exists());
  EXPECT_TRUE(stand_in::shell_opens().empty());
}

TEST_F(TextExport, AnExportPathBeyond259CharactersIsNotCut) {
  // The replay's own path fits the game's 260 bytes, its ".txt" name does not.
  std::string name = std::string(259 - replay_file("").size() - 4, 'r') + ".rep";
  write_replay(name, "");
  watch(name);
  ASSERT_EQ(path.size(), 259u);
  banner_and_gg();
  run("/rwtexport");
  EXPECT_EQ(shown(), std::vector<std::string>{error("Unable to create the chat file")});
  EXPECT_TRUE(stand_in::shell_opens().empty());
}

TEST_F(TextExport, BwchartOpensTheReplayAndSaysWhatTheShellAnswered) {
  write_replay("game.rep", "the replay");
  struct Case {
    stand_in::ShellAnswer answer;
    std::string said;
  } cases[] = {
      {stand_in::ShellAnswer::ok, "BWChart or the program associated with .rep files should now open"},
      {stand_in::ShellAnswer::unassociated,
       error("Error: the .rep files are not correctly associated. Make sure you can open replays in the explorer.")},
      {stand_in::ShellAnswer::fail, error("Error: unable to open bwchart with the replay")},
  };
  for (const Case& c : cases) {
    stand_in::set_shell_answer(c.answer);
    run("/bwchart");
    EXPECT_EQ(shown(), std::vector<std::string>{c.said});
  }
  // Every run opened the replay's own path, whatever the shell answered.
  EXPECT_EQ(stand_in::shell_opens(), std::vector<std::string>(3, path));
}

TEST_F(TextExport, WebsiteOpensTheAddressWithoutAGate) {
  const std::string address = website_address;
  struct Case {
    stand_in::ShellAnswer answer;
    std::string said;
  } cases[] = {
      {stand_in::ShellAnswer::ok, "Your internet browser should now open to " + address},
      {stand_in::ShellAnswer::unassociated,
       error("Error: unable to open your default webbrowser, please connect manualy to " + address)},
      {stand_in::ShellAnswer::fail,
       error("Error: unable to open your default webbrowser, please connect manualy to " + address)},
  };
  // The website command works during a live game, where the other commands refuse; the
  // unassociated and fail answers give the same message.
  match.is_replay = 0;
  match.is_live_game = 1;
  for (const Case& c : cases) {
    stand_in::set_shell_answer(c.answer);
    run("/website");
    EXPECT_EQ(shown(), std::vector<std::string>{c.said});
  }
  EXPECT_EQ(stand_in::shell_opens(), std::vector<std::string>(3, address));
}

}  // namespace
