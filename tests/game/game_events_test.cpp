#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/game_map.h"
#include "core/game_window.h"
#include "core/patch_engine.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "game/game_events.h"
#include "game/observer.h"
#include "platform/platform.h"
#include "platform/standin/stand_in.h"
#include "replay/text_store.h"
#include "state/match_state.h"
#include "state/settings.h"
#include "tests/support/fake_game.h"
#include "tests/support/temp_dir.h"

namespace {

class GameEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    game_space_reset();
    stand_in::reset();
    text_store_reset();
    match = MatchState{};
    rwtrecord = 1;
    rwtplay = 1;
    fprecord = 0;
    fpemul = 0;
    fpplay = 0;
    chat_queue_init();
    snprintf(log_path, sizeof log_path, "%s", dir.file("velkor-debug.txt").c_str());
    log_enabled = 1;
    patches_installed = 1;
    std::strcpy(game::local_player_name.chars(), "Alice");
    for (u32 slot = 0; slot < 8; ++slot) game::player_record::id.set(game::replay_player_table.entry(slot), 0xFFFFFFFF);
  }
  void TearDown() override {
    patches_installed = 0;
    game_window = nullptr;
  }

  // State 3 is the game in progress for these tests, state 0 the menus; on_game_start itself
  // decides between live game and replay from the replay path in game memory.
  void start_live_game(u32 slot) {
    game::game_state.set(3);
    game::local_player_id.set(slot);
    on_game_start();
  }

  void run_frame(u32 frame) {
    game::game_frame_count.set(frame);
    on_frame();
  }

  std::vector<std::pair<u32, std::string>> entries() const {
    std::vector<std::pair<u32, std::string>> all;
    for (u32 i = 0; i < text_store.count; ++i)
      all.emplace_back(text_entry_frame(text_store.entries[i]), text_entry_text(text_store.entries[i]));
    return all;
  }

  std::vector<std::string> chat_lines() const {
    std::vector<std::string> lines;
    for (const GameCall& call : fake_game().calls_to("chat_line")) lines.push_back(call.text);
    return lines;
  }

  TempDir dir;
};

TEST_F(GameEvents, LiveGameStartRecordsTheSavedByLineAndTheFirstPersonHeader) {
  fprecord = 1;
  match.action_count[3] = 7;
  match.enemy_select_count[1] = 2;
  match.fp_player = 4;
  // Every observer site starts in its observer form so the checks below can see the start put the
  // game's own bytes back.
  for (const game::ObserverSite& site : game::observer_sites) std::memcpy(game_bytes(site.address), site.observer_bytes, site.length);

  // With fprecord on, the start records the saved-by line and a header naming the local slot, ^2|,
  // both at frame 1, and clears the per-player counters and fp_player.
  start_live_game(2);
  EXPECT_EQ(entries(), (std::vector<std::pair<u32, std::string>>{{1, "Replay saved by Alice with Velkor 1.0.0.0"}, {1, "^2|"}}));
  EXPECT_EQ(match.is_live_game, 1u);
  EXPECT_EQ(match.is_replay, 0u);
  EXPECT_EQ(match.local_slot, 2u);
  EXPECT_EQ(match.fp_player, -1);
  EXPECT_EQ(match.action_count[3], 0u);
  EXPECT_EQ(match.enemy_select_count[1], 0u);
  for (const game::ObserverSite& site : game::observer_sites)
    EXPECT_EQ(std::memcmp(game_bytes(site.address), site.game_bytes, site.length), 0) << std::hex << site.address;
  EXPECT_EQ(game_load<u16>(game::game_start_nop_site.address), 0x9090);
  EXPECT_EQ(fake_game().calls_to("game_start_routine").size(), 1u);
  EXPECT_NE(dir.read("velkor-debug.txt").find("Match Started"), std::string::npos);
}

TEST_F(GameEvents, WithoutFirstPersonRecordingOnlyTheSavedByLine) {
  start_live_game(0);
  ASSERT_EQ(text_store_count(), 1u);
  // The store counts five bytes for each entry besides its text, so the single 41-character line
  // makes 46.
  EXPECT_EQ(text_store.total_size, 5 + std::strlen("Replay saved by Alice with Velkor 1.0.0.0"));
}

TEST_F(GameEvents, ReplayStartLoadsTheReplayAndMapsPlayerIdsToSlots) {
  dir.write("maps/replays/old.rep", std::string(600, 'r'));
  std::string path = dir.file("maps/replays/old.rep");
  std::strcpy(game::replay_file_path.chars(), path.c_str());
  game::player_record::id.set(game::replay_player_table.entry(0), 3);
  // Entry 0 holds id 3 and entry 2 id 0, so the start maps player_slot_by_id[3] to 0 and [0] to 2;
  // the id 200 of entry 4 is left alone.
  game::player_record::id.set(game::replay_player_table.entry(2), 0);
  game::player_record::id.set(game::replay_player_table.entry(4), 200);  // no such id: left alone
  match.local_slot = 5;

  start_live_game(1);
  EXPECT_EQ(match.is_replay, 1u);
  EXPECT_EQ(match.is_live_game, 0u);
  EXPECT_EQ(match.local_slot, 5u) << "a replay does not change the local slot";
  EXPECT_EQ(match.player_slot_by_id[3], 0);
  EXPECT_EQ(match.player_slot_by_id[0], 2);
  EXPECT_EQ(text_store_count(), 0u) << "nothing is recorded";
  EXPECT_NE(dir.read("velkor-debug.txt").find("Cant read or detect data in this replay"), std::string::npos);
}

// A replay opened from a path in capitals (as older tools and file systems write them) is
// watched as a replay, not played as a live game.
TEST_F(GameEvents, ReplayEndingInAnyCaseStartsAReplay) {
  // MatchState is reset on each pass, so every spelling of the .rep ending has to make the start a
  // replay by itself.
  for (const char* name : {"FINAL.REP", "Game.Rep", "last.rep"}) {
    SCOPED_TRACE(name);
    dir.write(std::string("maps/replays/") + name, std::string(600, 'r'));
    std::string path = dir.file(std::string("maps/replays/") + name);
    std::strcpy(game::replay_file_path.chars(), path.c_str());
    match = MatchState{};
    start_live_game(1);
    EXPECT_EQ(match.is_replay, 1u);
    EXPECT_EQ(match.is_live_game, 0u);
    EXPECT_EQ(text_store_count(), 0u) << "a replay records no saved-by line";
  }
  chat_queue_drain();  // what the replays' loading printed, out of the next test's way
}

TEST_F(GameEvents, FrameOutsideAGameRunsOnlyTheGamesRoutine) {
  game::game_state.set(0);
  chat_queue_push("waiting");
  // Outside a game on_frame only calls the game's frame routine: the frame is not copied into
  // match and the queued line keeps waiting.
  run_frame(7);
  EXPECT_EQ(fake_game().calls.size(), 1u);
  EXPECT_EQ(fake_game().calls[0].routine, "frame_routine");
  EXPECT_EQ(match.current_frame, 0u);
  game::game_state.set(3);
  run_frame(8);
  EXPECT_EQ(fake_game().printed(), std::vector<std::string>{"waiting"}) << "shown once a game runs";
  EXPECT_EQ(match.current_frame, 8u);
}

TEST_F(GameEvents, ReplayEntriesAreShownAtTheirFramesOneATick) {
  game::game_state.set(3);
  match.is_replay = 1;
  text_store_add(1, "first");
  text_store_add(5, "second");
  text_store_add(5, "same frame");
  text_store_add(6, "~10|20|30|40|");
  text_store_add(6, "last");
  // Playback hands entries out from play_cursor, so 0 starts at the first entry added above.
  text_store.play_cursor = 0;

  std::vector<std::string> shown_at[9];
  // Traced: frame 5 shows "second" and pushes "same frame" to 6; the position record at 6 is used
  // in that same tick, so "last" comes at 7 rather than 8.
  for (u32 frame = 1; frame <= 8; ++frame) {
    std::size_t before = chat_lines().size();
    run_frame(frame);
    auto lines = chat_lines();
    shown_at[frame].assign(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end());
  }
  EXPECT_EQ(shown_at[1], std::vector<std::string>{"first"});
  EXPECT_EQ(shown_at[5], std::vector<std::string>{"second"});
  EXPECT_EQ(shown_at[6], std::vector<std::string>{"same frame"});
  EXPECT_EQ(shown_at[7], std::vector<std::string>{"last"}) << "the position record took no tick of its own";
  EXPECT_TRUE(shown_at[8].empty());
  auto call = fake_game().calls_to("chat_line").front();
  EXPECT_EQ(call.values[1], 4u);
  EXPECT_EQ(call.values[2], 0u);
  // values[0] is read after the call, so the check allows for elapsed time: the deadline minus now
  // must stay above 8000.
  EXPECT_GT(call.values[0] - plat::tick_count() + 1000, 9000u) << "a display deadline about 10 s ahead";
}

// Four minutes of a game recorded with fprecord: a position record every frame, 130 chat lines
// (some two to a frame). Watching it, every line shows at its frame, one tick later for each
// earlier line of the same frame, and the view follows the record of each tick. (With one entry
// handed out a tick, each line pushed every later one a tick back: over an hour with 500 lines
// the last ones came 502 ticks, 22 seconds, late.)
TEST_F(GameEvents, FirstPersonRecordsNeverHoldBackTheChat) {
  constexpr u32 game_frames = 6000;
  game::game_state.set(3);
  match.is_replay = 1;
  match.fp_player = -1;
  fpplay = 1;
  game_window = stand_in::create_window("SWarClass", nullptr);
  stand_in::set_foreground(game_window);

  struct Line {
    u32 frame;
    u32 same_frame_before;  // earlier lines of its frame
    u32 shown_at;
  };
  std::vector<Line> lines;
  text_store_add(1, "Replay saved by Alice with Velkor 1.0.0.0");
  text_store_add(1, "^0|");
  lines.push_back({1, 0, 0});
  // Each frame gets a position record of frame % 4000 and frame / 4000. Chat falls on every 45th
  // frame up to 5400, 120 frames, with two lines on each 540th, 10 of them: 130 lines, 131 with
  // the banner.
  for (u32 frame = 1; frame <= game_frames; ++frame) {
    text_store_add(frame, ("~1|1|" + std::to_string(frame % 4000) + "|" + std::to_string(frame / 4000) + "|").c_str());
    if (frame % 45 != 0 || frame / 45 > 120) continue;
    u32 count = frame % (45 * 12) == 0 ? 2 : 1;  // every twelfth time two lines in the frame
    for (u32 i = 0; i < count; ++i) {
      text_store_add(frame, ("line " + std::to_string(lines.size())).c_str());
      lines.push_back({frame, i, 0});
    }
  }
  text_store.play_cursor = 0;

  u32 view_misses = 0;
  for (u32 frame = 1; frame <= game_frames + 5; ++frame) {
    fake_game().calls.clear();
    run_frame(frame);
    for (const GameCall& call : fake_game().calls) {
      if (call.routine == "chat_line") {
        // A line not starting with "line " is the banner, index 0.
        std::size_t index = call.text.rfind("line ", 0) == 0 ? std::stoul(call.text.substr(5)) : 0;
        ASSERT_LT(index, lines.size());
        lines[index].shown_at = frame;
      }
    }
    auto moves = fake_game().calls_to("move_screen");
    std::vector<u32> expected_view{frame % 4000, frame / 4000};
    // A frame is a miss unless it moved the screen exactly once, to its own record; the five
    // frames after the last are run only so late lines can still show.
    if (frame <= game_frames && (moves.size() != 1 || moves[0].values != expected_view)) ++view_misses;
  }
  u32 worst_late = 0;
  for (const Line& line : lines) {
    ASSERT_GE(line.shown_at, line.frame);
    EXPECT_LE(line.shown_at, line.frame + line.same_frame_before + 1) << "recorded at frame " << line.frame;
    worst_late = std::max(worst_late, line.shown_at - line.frame);
  }
  EXPECT_EQ(lines.size(), 131u) << "the banner and 130 chat lines";
  EXPECT_EQ(worst_late, 1u) << "only the second line of a frame waits a tick";
  EXPECT_EQ(view_misses, 0u) << "one view move a tick, to the record of that tick";
  EXPECT_EQ(match.fp_player, 0);
}

TEST_F(GameEvents, ReplayLinesReachTheGameCutToWhatItShows) {
  game::game_state.set(3);
  match.is_replay = 1;
  text_store_add(1, std::string(300, 'x').c_str());
  text_store.play_cursor = 0;
  run_frame(1);
  ASSERT_EQ(chat_lines().size(), 1u);
  EXPECT_EQ(chat_lines()[0], std::string(255, 'x'));
}

TEST_F(GameEvents, WithRwtplayOffReplayTextIsNotShown) {
  rwtplay = 0;
  game::game_state.set(3);
  match.is_replay = 1;
  text_store_add(1, "quiet");
  text_store.play_cursor = 0;
  run_frame(1);
  EXPECT_TRUE(chat_lines().empty());
  EXPECT_EQ(text_store.play_cursor, 1u) << "the entry was handed out all the same";
}

TEST_F(GameEvents, ChatLinesAreRecordedInLiveGamesAndHiddenLinesOnlyInReplays) {
  start_live_game(0);
  game::game_frame_count.set(0);
  EXPECT_TRUE(on_chat_line("too early", 0, 4, 0));
  game::game_frame_count.set(40);
  EXPECT_TRUE(on_chat_line("Bob: hi", 0, 4, 0));
  EXPECT_TRUE(on_chat_line("abc\x07\x07", 0, 4, 0)) << "shown in a game";
  rwtrecord = 0;
  EXPECT_TRUE(on_chat_line("not recorded", 0, 4, 0));
  EXPECT_EQ(entries(), (std::vector<std::pair<u32, std::string>>{
                           {1, "Replay saved by Alice with Velkor 1.0.0.0"}, {40, "Bob: hi"}, {40, "abc\x07\x07"}}));

  match.is_live_game = 0;
  match.is_replay = 1;
  // In a replay the five-byte line ending in two 0x07 bytes returns false and is hidden, while the
  // three-byte line with the same ending and the line with one 0x07 are shown.
  EXPECT_FALSE(on_chat_line("abc\x07\x07", 0, 4, 0));
  EXPECT_TRUE(on_chat_line("a\x07\x07", 0, 4, 0)) << "three bytes are always shown";
  EXPECT_TRUE(on_chat_line("abc\x07", 0, 4, 0));
}

TEST_F(GameEvents, ChangedCodeNextToAHookStopsTheGameAtTheNextMemoryCheck) {
  patched_range_add(game::game_chat_line.address, 6);
  start_live_game(0);
  // The changed byte lies 20 past the end of the six hooked bytes; frame 126 still runs and the
  // check on frame 127 ends the process with code 3.
  game_bytes(game::game_chat_line.address + 6 + 20)[0] ^= 0xFF;  // a detour behind the hook
  run_frame(126);
  EXPECT_EXIT(run_frame(127), ::testing::ExitedWithCode(3), "");
}

TEST_F(GameEvents, ObserverSitesMustMatchTheObserverMode) {
  start_live_game(0);
  observer_sites_write(true);
  match.observer_mode_on = 1;  // the plugin's own switch
  // 127 and 255 pass while observer_mode_on says the plugin wrote the sites; at 383, 128 frames
  // later, the same bytes without that switch end the game.
  run_frame(127);
  run_frame(255);
  EXPECT_EQ(match.current_frame, 255u);
  match.observer_mode_on = 0;  // observer jumps the plugin did not set: a hack
  EXPECT_EXIT(run_frame(383), ::testing::ExitedWithCode(3), "");
}

TEST_F(GameEvents, CodeNextToAHookChangedBetweenTwoGamesStopsTheSecondGame) {
  patched_range_add(game::game_chat_line.address, 6);
  game_bytes(game::game_chat_line.address - 10)[0] = 0x55;  // patched by another plugin while the game loaded
  start_live_game(0);
  // The byte changed before the first start passes the check at 127; the one changed in the menus
  // is caught at the second game's 127, so the second start did not take it as the new reference.
  run_frame(127);
  game::game_state.set(0);  // in the menus, a detour next to the hook
  game_bytes(game::game_chat_line.address + 6 + 3)[0] ^= 0x01;
  start_live_game(0);
  run_frame(126);
  EXPECT_EXIT(run_frame(127), ::testing::ExitedWithCode(3), "");
}

TEST_F(GameEvents, HooksAreComparedWithWhatThePluginWroteFromTheStart) {
  patched_range_add(game::game_frame.address, 5);
  game_bytes(game::game_frame.address)[1] ^= 0x01;  // changed before any game
  start_live_game(0);
  // The hook is compared with what the plugin wrote, not with what was there when the game
  // started, so a change made before any game already stops frame 1.
  EXPECT_EXIT(run_frame(1), ::testing::ExitedWithCode(3), "");
}

TEST_F(GameEvents, ChangedHookStopsTheGameAtTheNextFrame) {
  patched_range_add(game::game_frame.address, 5);
  start_live_game(0);
  run_frame(2);
  game_bytes(game::game_frame.address)[4] ^= 0x01;
  // Hook bytes are checked on every frame, not only at the memory check: a change after frame 2
  // stops frame 3.
  EXPECT_EXIT(run_frame(3), ::testing::ExitedWithCode(3), "");
}

}  // namespace
