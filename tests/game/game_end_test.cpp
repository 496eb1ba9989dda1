// The end of a live game: the result line, the automatic save with its text, and what the
// ladder's upload is handed.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/game_map.h"
#include "game/game_end.h"
#include "game/game_events.h"
#include "online/ladder_switch.h"
#include "online/launcher_thread.h"
#include "online/upload.h"
#include "online/wgt_session.h"
#include "replay/text_store.h"
#include "state/settings.h"
#include "tests/replay/replay_support.h"
#include "tests/support/fake_game.h"

namespace {

using Lines = std::vector<std::string>;

// Builds on ReplayTest's replay folder and log: autoreplay on, no ladder session, the first two
// name slots named Alice and Bob and marked occupied, text entries at frames 1 and 40, and a fake
// save routine that writes rwt_test::replay_bytes(600, 3) under the name the plugin left in the
// game's replay name buffer.
class GameEnd : public rwt_test::ReplayTest {
 protected:
  void SetUp() override {
    ReplayTest::SetUp();
    autoreplay = 1;
    wgt_session.wgtour_session = 0;
    for (u32 slot = 0; slot < 2; ++slot) {
      u32 entry = game::player_name_table.entry(slot);
      std::strcpy(game_chars(entry), slot == 0 ? "Alice" : "Bob");
      game::player_name_record::occupied.set(entry, 1);
    }
    text_store_add(1, "Replay saved by Alice with Velkor 1.0.0.0");
    text_store_add(40, "Bob: gg");
    // The game's save routine writes maps\replays\<name>.rep.
    fake_game().save_replay = [this] {
      std::string name = game::replay_name_buffer.chars();
      // The plugin's name separates folders with backslashes, as the log below shows
      // (autoreplay\0001 Alice Bob); turning them into slashes lets write_replay put the file
      // where saved() looks.
      for (char& c : name)
        if (c == '\\') c = '/';
      write_replay(name + ".rep", rwt_test::replay_bytes(600, 3));
      return 1u;
    };
  }
  void TearDown() override {
    wgt_session.wgtour_session = 0;
    launcher_enabled = 0;
    wgtour_game = 0;
    ReplayTest::TearDown();
  }

  // on_game_end reads the game's length from the frame counter in game memory, so it is set first;
  // result 1 logs WIN and 0 logs LOSS.
  void end_after(u32 frames, u32 result) {
    game::game_frame_count.set(frames);
    on_game_end(result);
  }
  bool saved(const std::string& name) const { return std::filesystem::exists(replay_file("autoreplay/" + name)); }
};

TEST_F(GameEnd, AGameOfMoreThan2760FramesIsSavedWithItsText) {
  // 2761 frames is one over the limit of 2760, so this game is saved as 0001 followed by the names
  // of the two occupied slots.
  end_after(2761, 1);
  EXPECT_EQ(shown(), Lines{}) << "never queued for the next game";
  EXPECT_NE(log().find("-> Game result was: WIN\n"), std::string::npos);
  ASSERT_TRUE(saved("0001 Alice Bob.rep"));
  std::string file = read_replay("autoreplay/0001 Alice Bob.rep");
  ASSERT_GT(file.size(), 600u);
  // The four bytes twelve from the end hold " TWR"; they lie in what the plugin appended after the
  // game's 600 bytes, so finding them shows the text was embedded.
  EXPECT_EQ(file.substr(file.size() - 12, 4), " TWR") << "the text section follows the game's bytes";
  EXPECT_NE(file.find("Bob: gg"), std::string::npos);
  EXPECT_EQ(upload_path[0], '\0') << "cleared at every game end";

  // Exactly 2760 frames is not over the limit: the save routine is not called and no 0002 replay
  // appears.
  end_after(2760, 0);
  EXPECT_EQ(shown(), Lines{});
  EXPECT_NE(log().find("-> Game result was: LOSS\n"), std::string::npos);
  EXPECT_EQ(fake_game().calls_to("save_replay").size(), 0u) << "2760 frames are not saved";
  EXPECT_FALSE(saved("0002 Alice Bob.rep"));

  autoreplay = 0;
  end_after(50000, 1);
  EXPECT_EQ(fake_game().calls_to("save_replay").size(), 0u);
}

// A WGTour session saves a 100-frame game although autoreplay is off, and leaves the upload path,
// the game number and the WGTour game at zero.
TEST_F(GameEnd, ALadderSessionSavesEveryGame) {
  autoreplay = 0;
  wgt_session.wgtour_session = 1;
  end_after(100, 0);
  EXPECT_TRUE(saved("0001 Alice Bob.rep"));
  EXPECT_EQ(upload_path[0], '\0');
  EXPECT_EQ(game_number, 0u);
  EXPECT_EQ(wgtour_game, 0u);
}

TEST_F(GameEnd, NoNameNoSaveAndNoText) {
  std::filesystem::remove_all(dir.file("maps"));  // no replay folder: the autoreplay folder cannot be made
  end_after(3000, 1);
  EXPECT_TRUE(fake_game().calls_to("save_replay").empty());
  EXPECT_EQ(log().find("Cant open replay"), std::string::npos) << "no embedding was tried";
  EXPECT_EQ(shown(), Lines{});
  EXPECT_NE(log().find("-> Game result was: WIN\n"), std::string::npos);
  // The result line is still written; only the save is skipped, with its reason after the logged
  // prefix.
  EXPECT_NE(log().find("-> Autoreplay not saved: "), std::string::npos) << log();
}

// The game's save can fail (a full disk, a name the file system refuses) and says nothing: the
// log tells, once (no text is then embedded into a replay that is not there).
TEST_F(GameEnd, AReplayTheGameDidNotWriteIsLogged) {
  fake_game().save_replay = [] { return 0u; };
  end_after(3000, 1);
  EXPECT_EQ(fake_game().calls_to("save_replay").size(), 1u);
  EXPECT_NE(log().find("-> Autoreplay not saved: the game wrote no \""), std::string::npos) << log();
  EXPECT_NE(log().find("autoreplay\\0001 Alice Bob.rep\""), std::string::npos) << log();
  EXPECT_EQ(log().find("Cant open replay"), std::string::npos) << log();

  // The recorded calls and the log are emptied so the second game end is judged on its own.
  fake_game().calls.clear();
  dir.write("velkor-debug.txt", "");
  fake_game().save_replay = [this] {
    // The second game end expects 0001 again and logs nothing missing, so the failed save did not
    // use up the number.
    write_replay("autoreplay/0001 Alice Bob.rep", rwt_test::replay_bytes(600, 3));
    return 1u;
  };
  end_after(3000, 1);
  EXPECT_TRUE(saved("0001 Alice Bob.rep"));
  EXPECT_EQ(log().find("Autoreplay not saved"), std::string::npos) << log();
}

TEST_F(GameEnd, TheUploadDecision) {
  constexpr u32 rusrv = 0xC0000214;
  constexpr u32 ticks = 234;
  struct Case {
    const char* what;
    LadderAtGameEnd ladder;
    u32 seconds;
    GameEndUpload expected;
  };
  // Each row gives the ladder state as path, session, launcher, WGTour game, realm, the RusSrv
  // realm value and a set game number. A WGTour game with all three flags uploads under the set
  // number, 0 if none; a realm equal to the RusSrv value uploads as seconds plus ticks, 1000 + 234
  // = 1234, kept to 32 bits so 0xFFFFFFFF + 234 gives 233; no path, a missing flag or a zero realm
  // gives no upload.
  const Case cases[] = {
      {"WGTour game: the ladder's number", {true, true, true, true, 0x01020304, rusrv, 0}, 1000, {true, 0}},
      {"WGTour game with a number set", {true, true, true, true, 0, rusrv, 77}, 1000, {true, 77}},
      {"RusSrv: numbered by the time", {true, false, false, false, rusrv, rusrv, 77}, 1000, {true, 1000 + ticks}},
      {"the sum kept to 32 bits", {true, false, false, false, rusrv, rusrv, 0}, 0xFFFFFFFFu, {true, ticks - 1}},
      {"no path", {false, true, true, true, rusrv, rusrv, 0}, 1000, {false, 0}},
      {"not a WGTour game", {true, true, true, false, 0x01020304, rusrv, 0}, 1000, {false, 0}},
      {"launcher disabled", {true, true, false, true, 0x01020304, rusrv, 0}, 1000, {false, 0}},
      {"no session", {true, false, true, true, 0x01020304, rusrv, 0}, 1000, {false, 0}},
      {"no realm known (and RusSrv set to 0)", {true, false, false, false, 0, 0, 0}, 1000, {false, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameEndUpload upload = game_end_upload(c.ladder, c.seconds, ticks);
    EXPECT_EQ(upload.start, c.expected.start);
    EXPECT_EQ(upload.game_id, c.expected.game_id);
  }
}

}  // namespace
