#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/game_map.h"
#include "core/game_window.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "game/actions.h"
#include "game/first_person.h"
#include "platform/standin/stand_in.h"
#include "replay/text_store.h"
#include "state/match_state.h"
#include "state/settings.h"
#include "tests/support/fake_game.h"

namespace {

class FirstPerson : public ::testing::Test {
 protected:
  void SetUp() override {
    game_space_reset();
    stand_in::reset();
    text_store_reset();
    chat_queue_init();
    chat_queue_drain();
    fake_game().calls.clear();
    patches_installed = 1;
    fpplay = 1;
    fpemul = 0;
    match = MatchState{};
    match.fp_player = -1;
    match.is_replay = 1;
    game::game_state.set(3);
    game_window = stand_in::create_window("SWarClass", nullptr);
    stand_in::set_foreground(game_window);
    // An id of 0xFFFFFFFF marks a replay slot as unused; player() gives a slot its own number as
    // id, and only such slots are stepped through by fpnext and F12.
    for (u32 slot = 0; slot < 8; ++slot) game::player_record::id.set(game::replay_player_table.entry(slot), 0xFFFFFFFF);
  }
  void TearDown() override {
    patches_installed = 0;
    game_window = nullptr;
  }

  void player(u32 slot, const char* name) {
    u32 entry = game::replay_player_table.entry(slot);
    game::player_record::id.set(entry, slot);
    std::strcpy(game_chars(entry + game::player_record::name), name);
  }

  std::vector<std::string> printed() {
    chat_queue_drain();
    auto lines = fake_game().printed();
    fake_game().calls.clear();
    return lines;
  }

  // A command in game memory, after its player byte.
  u32 command(std::vector<u8> bytes, u8 player = 0) {
    u32 at = game_scratch(static_cast<u32>(bytes.size() + 1));
    game_bytes(at)[0] = player;
    std::memcpy(game_bytes(at + 1), bytes.data(), bytes.size());
    return at + 1;
  }

  // The followed player's twelve-entry selection as a vector; entries not in use are 0.
  std::vector<i16> selection() const { return {std::begin(match.fp_selection), std::end(match.fp_selection)}; }
};

TEST_F(FirstPerson, RecordsThePointerAndTheViewOfEachFrame) {
  stand_in::set_cursor(5, 6);
  game::screen_x.set(100);
  // The view stored as the u32 wrap of -20 is written back as "-20", so records hold signed
  // values.
  game::screen_y.set(static_cast<u32>(-20));
  game::game_frame_count.set(77);
  fp_record_position();
  ASSERT_EQ(text_store_count(), 1u);
  EXPECT_EQ(text_entry_frame(text_store.entries[0]), 77u);
  EXPECT_STREQ(text_entry_text(text_store.entries[0]), "~5|6|100|-20|");
}

TEST_F(FirstPerson, PlaysPositionsBackClampedWhileTheGameWindowIsInFront) {
  struct Case {
    const char* record;
    std::vector<u32> pointer;  // empty: nothing moves
    std::vector<u32> view;
  } cases[] = {
      {"~320|240|1024|768|", {320, 240}, {1024, 768}},
      {"~700|-5|64|32|", {637, 3}, {64, 32}},
      {"~0|900|0|0|", {3, 477}, {0, 0}},
      {"~x|y|z|", {3, 3}, {0, 0}},  // what is no number reads as 0
      // Views stay where centring on a map point can put them: 0 to 65535 less half the view.
      {"~1|1|-64|-1|", {3, 3}, {0, 0}},
      {"~1|1|65535|70000|", {3, 3}, {65215, 65311}},
      {"~99999999999|1|99999999999|-99999999999|", {637, 3}, {65215, 0}},  // beyond 32 bits
  };
  // The pointer is held to 3..637 across and 3..477 down. The view is held to 0..65215 and
  // 0..65311, that is 65535 less 320 and 65535 less 224. So "~700|-5|" puts the pointer at (637,
  // 3).
  for (const Case& c : cases) {
    fake_game().calls.clear();
    // The pointer starts at (-1, -1) in each case, so a case that failed to move it would show.
    stand_in::set_cursor(-1, -1);
    fp_position_play(c.record);
    i32 x = 0, y = 0;
    plat::cursor_get(&x, &y);
    EXPECT_EQ((std::vector<u32>{static_cast<u32>(x), static_cast<u32>(y)}), c.pointer) << c.record;
    // Exactly one view move per record, even when no field reads as a number.
    ASSERT_EQ(fake_game().calls_to("move_screen").size(), 1u);
    EXPECT_EQ(fake_game().calls_to("move_screen")[0].values, c.view);
  }
}

// A game in a window, or full screen on a monitor left of the first: positions are the game
// window's client coordinates both ways, so a replay recorded in one place plays right in another.
TEST_F(FirstPerson, PositionsAreTheGameWindowsWhereverItIs) {
  struct Case {
    const char* where;
    i32 left, top;
  } cases[] = {{"full screen, first monitor", 0, 0}, {"a window", 200, 120}, {"a monitor on the left", -1920, 0}};
  game::game_frame_count.set(5);
  for (const Case& c : cases) {
    text_store_reset();
    stand_in::set_window_position(game_window, c.left, c.top);
    // The cursor is placed in screen coordinates at the client origin plus (320, 200), and every
    // place, including a left edge of -1920, records (320, 200).
    stand_in::set_cursor(c.left + 320, c.top + 200);
    fp_record_position();
    ASSERT_EQ(text_store_count(), 1u) << c.where;
    EXPECT_STREQ(text_entry_text(text_store.entries[0]), "~320|200|0|0|") << c.where;

    fp_position_play("~100|450|0|0|");
    i32 x = 0, y = 0;
    plat::cursor_get(&x, &y);
    EXPECT_EQ(x, c.left + 100) << c.where;
    EXPECT_EQ(y, c.top + 450) << c.where;
    fp_position_play("~700|-5|0|0|");  // clamped to the game's picture, then placed on the screen
    plat::cursor_get(&x, &y);
    // 700 is clamped to 637 and -5 to 3 before the window's origin is added.
    EXPECT_EQ(x, c.left + 637) << c.where;
    EXPECT_EQ(y, c.top + 3) << c.where;
  }
}

// Each of fpplay off, no foreground window and a hidden game window stops playback on its own:
// none of the three calls moves the view or the pointer.
TEST_F(FirstPerson, NothingMovesWithFpplayOffOrTheWindowBehind) {
  fpplay = 0;
  fp_position_play("~10|10|10|10|");
  fpplay = 1;
  stand_in::set_foreground(nullptr);
  fp_position_play("~10|10|10|10|");
  stand_in::set_foreground(game_window);
  stand_in::set_visible(game_window, false);
  fp_position_play("~10|10|10|10|");
  EXPECT_TRUE(fake_game().calls_to("move_screen").empty());
  i32 x = 0, y = 0;
  plat::cursor_get(&x, &y);
  EXPECT_EQ(x, 0);
}

TEST_F(FirstPerson, HeaderRecordFollowsTheRecordingPlayerOnce) {
  fpplay = 0;
  // The header sets the followed slot and the data flag, and because fpplay is off the message
  // adds how to turn the view on.
  fp_header_read("^3|");
  EXPECT_EQ(match.fp_player, 3);
  EXPECT_EQ(match.fp_data_present, 1);
  EXPECT_EQ(printed(), std::vector<std::string>{"First Person replay detected. To turn fp view on, type \\fpplay on"});
  fp_header_read("^5|");
  EXPECT_EQ(match.fp_player, 3) << "a second header changes nothing";
  EXPECT_TRUE(printed().empty());

  // Clearing the followed player lets a header take effect again; with fpplay on, the line leaves
  // out the hint.
  match.fp_player = -1;
  fpplay = 1;
  fp_header_read("^1|");
  EXPECT_EQ(printed(), std::vector<std::string>{"First Person replay detected."});
}

TEST_F(FirstPerson, FpnextFollowsTheUsedSlotsThenNobody) {
  player(0, "Alice");
  player(2, "Bob");
  player(5, "Carol");
  std::vector<std::string> seen;
  // Slots 0, 2 and 5 are used; after Carol at 5 comes "nobody", and the next press returns to
  // Alice.
  for (int i = 0; i < 5; ++i) {
    fpnext();
    auto lines = printed();
    seen.insert(seen.end(), lines.begin(), lines.end());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"Observing player Alice, to toggle, press F12 key",
                                            "Observing player Bob, to toggle, press F12 key",
                                            "Observing player Carol, to toggle, press F12 key",
                                            "Not observing anyone, to toggle, press F12 key",
                                            "Observing player Alice, to toggle, press F12 key"}));
  player(7, "Dave");
  match.fp_player = 7;
  fpnext();
  EXPECT_EQ(match.fp_player, 0) << "from slot 7 straight to slot 0";

  // Outside a replay, fpnext only prints a note.
  match.is_replay = 0;
  fpnext();
  EXPECT_EQ(printed().back(), "note: you are not in a replay");
}

TEST_F(FirstPerson, EmulationWarnsOnceAndF12StepsThePlayer) {
  player(4, "Eve");
  // Frame 46 brings no warning but 47 does, and the second tick at 47 prints nothing more, because
  // the warned flag is then set.
  match.current_frame = 46;
  fp_emulation_tick();
  EXPECT_TRUE(printed().empty());
  match.current_frame = 47;
  fp_emulation_tick();
  fp_emulation_tick();
  EXPECT_EQ(printed(), std::vector<std::string>{"fpemul is on, but you are not observing anybody, to toggle, press F12 key"});
  // 0x7B is the F12 virtual key; its press steps from nobody to Eve, the only used slot, and
  // clears the warned flag.
  stand_in::press_key(0x7B);
  fp_emulation_tick();
  EXPECT_EQ(match.fp_player, 4);
  EXPECT_EQ(match.fpemul_warned, 0);

  // Held down over frames it steps once; a new press steps again.
  player(6, "Finn");
  fp_emulation_tick();
  fp_emulation_tick();
  EXPECT_EQ(match.fp_player, 4);
  stand_in::release_key(0x7B);
  fp_emulation_tick();
  EXPECT_EQ(match.fp_player, 4);
  stand_in::press_key(0x7B);
  fp_emulation_tick();
  EXPECT_EQ(match.fp_player, 6);
  stand_in::release_key(0x7B);
  fp_emulation_tick();
}

TEST_F(FirstPerson, SelectionsOfTheFollowedPlayerShowThroughABorrowedHotkeyGroup) {
  match.fp_player = 1;
  // Group 2 of slot 1's hotkey table, at 48 bytes a group; 0xDEAD in it shows whether the
  // mirroring puts the player's own group back.
  u32 group_2 = game::hotkey_group_table.entry(1) + 2 * 48;
  game_store<u32>(group_2, 0xDEAD);
  game::selection_player_id.set(6);
  u32 unit = game_scratch(0x50);
  game::unit_record::map_x.set(unit, 1000);
  game::unit_record::map_y.set(unit, 100);
  fake_game().unit_from_id = [unit](u32 id) { return id == 0x21 ? unit : 0u; };

  // Selects ids 0x21 and 0x22; the view centres on 0x21, the only unit the fake knows, at (1000,
  // 100): 1000 - 320 = 680, and 100 - 224 stops at 0.
  fp_replay_command(command({0x09, 0x02, 0x21, 0x00, 0x22, 0x00}), 1);
  EXPECT_EQ(selection(), (std::vector<i16>{0x21, 0x22, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(match.fp_selection_count, 2);
  auto recalls = fake_game().calls_to("recall_group");
  ASSERT_EQ(recalls.size(), 1u);
  EXPECT_EQ(recalls[0].values[0], 2u);
  EXPECT_EQ(game_load<u32>(group_2), 0xDEADu) << "the player's own group comes back";
  EXPECT_EQ(game::selection_player_id.get(), 6u);
  EXPECT_EQ(fake_game().calls_to("move_screen")[0].values, (std::vector<u32>{680, 0})) << "centred, not below 0";

  // 0x0A adds to the selection, so 0x23 takes the third entry.
  fp_replay_command(command({0x0A, 0x01, 0x23, 0x00}), 1);
  EXPECT_EQ(selection()[2], 0x23);
  EXPECT_EQ(match.fp_selection_count, 3);
  EXPECT_EQ(fake_game().calls_to("recall_group")[1].values[0], 1u) << "the groups alternate";

  fp_replay_command(command({0x09, 0x01, 0x21, 0x00}), 3);  // another player: ignored
  EXPECT_EQ(match.fp_selection_count, 3);
}

TEST_F(FirstPerson, RemovingUnitsKeepsTheRestInFrontInDescendingOrder) {
  match.fp_player = 0;
  match.fp_data_present = 1;
  std::vector<u8> twelve = {0x09, 12};
  // Ids 3, 6, ..., 36, two bytes each.
  for (u8 id = 1; id <= 12; ++id) twelve.insert(twelve.end(), {static_cast<u8>(id * 3), 0});
  fp_replay_command(command(twelve), 0);
  EXPECT_TRUE(fake_game().calls_to("move_screen").empty()) << "first-person data: the view is the recorded one";
  // 0x0B removes 6, 30 and 36. The nine ids left are packed to the front from highest to lowest,
  // and the last three entries become 0.
  fp_replay_command(command({0x0B, 0x03, 6, 0, 30, 0, 36, 0}), 0);
  EXPECT_EQ(selection(), (std::vector<i16>{33, 27, 24, 21, 18, 15, 12, 9, 3, 0, 0, 0}));
  EXPECT_EQ(match.fp_selection_count, 9);
}

TEST_F(FirstPerson, OrdersMarkThePointAndCentreTheViewWithoutRecordedViews) {
  match.fp_player = 2;
  // Little-endian x 0x0190 = 400 and y 0x0100 = 256. The marker goes on that point, and the view
  // centres at 400 - 320 = 80 and 256 - 224 = 32.
  fp_replay_command(command({0x14, 0x90, 0x01, 0x00, 0x01, 0x00, 0x00}), 2);  // (400, 256)
  EXPECT_EQ(fake_game().calls_to("order_marker")[0].values, (std::vector<u32>{400, 256}));
  EXPECT_EQ(fake_game().calls_to("move_screen")[0].values, (std::vector<u32>{80, 32}));
}

TEST_F(FirstPerson, ReplayCommandsCountForTheApmAndFeedTheFollowedView) {
  match.player_slot_by_id[5] = 3;
  match.fp_player = 3;
  fpemul = 1;
  fpplay = 0;
  // Player id 5 maps to slot 3, the followed one; with fpemul on, its right-click draws a marker.
  on_replay_command(command({0x14, 0x10, 0x00, 0x10, 0x00, 0x00, 0x00}, 5));
  on_replay_command(command({0x20}, 5));
  on_replay_command(command({0x20}, 9));  // no such player id
  // Both commands of id 5 count for slot 3, and the one from id 9 counts for no slot.
  EXPECT_EQ(match.action_count[3], 2u);
  EXPECT_EQ(fake_game().calls_to("order_marker").size(), 1u);

  fpemul = 0;
  on_replay_command(command({0x14, 0x10, 0x00, 0x10, 0x00, 0x00, 0x00}, 5));
  EXPECT_EQ(fake_game().calls_to("order_marker").size(), 1u) << "neither fpemul nor fpplay";
}

TEST_F(FirstPerson, BlocksOfOneFrameAreReadAsOne) {
  // The reader's next-block-frame field points to a cell the fake rewrites; it is read after each
  // block to see whether the next block belongs to the same frame.
  u32 next_frame = game_scratch(4);
  u32 reader = game_scratch(0x20);
  game::replay_control_record::next_block_frame.set(reader, next_frame);
  match.replay_control_ptr = reader;
  u32 size = game_scratch(4);
  game_store<u32>(next_frame, 10);
  int reads = 0;
  // The first read stores a size of 5 and leaves the next frame at 10, so a second read follows;
  // that one stores 3 and moves the next frame to 20, ending the reads.
  fake_game().replay_block_routine = [&](u32 a1, u32, u32, u32) -> u32 {
    ++reads;
    game_store<u32>(a1, reads == 1 ? 5u : 3u);
    game_store<u32>(next_frame, reads == 1 ? 10u : 20u);  // the second block is of the same frame
    return 10;
  };
  EXPECT_EQ(on_replay_block(size, 100, 7, 1000), 10u);
  EXPECT_EQ(reads, 2);
  // The size cell ends as the sum 5 + 3, and the commands are stamped with frame 10.
  EXPECT_EQ(game_load<u32>(size), 8u);
  EXPECT_EQ(match.replay_command_frame, 10u);
  auto calls = fake_game().calls_to("replay_block_routine");
  EXPECT_EQ(calls[0].values, (std::vector<u32>{size, 100, 7, 1000}));
  // The second read's second argument has moved on by the first block's size: 100 + 5 = 105.
  EXPECT_EQ(calls[1].values, (std::vector<u32>{size, 105, 7, 1020}));

  // A result of 0xFFFFFFFF from the game's routine is passed back unchanged.
  fake_game().replay_block_routine = [](u32, u32, u32, u32) { return 0xFFFFFFFFu; };
  EXPECT_EQ(on_replay_block(size, 0, 0, 0), 0xFFFFFFFFu);
}

}  // namespace
