// The analysis of players' commands: reports of actions on hidden units of another player,
// the enemy-selection count, live and in replays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/game_map.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "game/action_analysis.h"
#include "game/actions.h"
#include "game/names.h"
#include "state/match_state.h"
#include "state/settings.h"
#include "tests/support/fake_game.h"

namespace {

using Lines = std::vector<std::string>;

// Fixture for the command-analysis hooks: each test adds units with add_unit, writes commands into
// game memory and reads the reported lines through shown().
class ActionAnalysis : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_game();
    // A live game with bwac on and both first-person modes off is what the live hooks need before
    // they analyse anything (see LiveHooksOnlyWithBwacInALiveGame).
    log_enabled = 0;
    match.is_live_game = 1;
    bwac = 1;
    fpemul = 0;
    fpplay = 0;
    game::game_state.set(3);
    // Frame 321 is the stamp each live report starts with, as in "(321) Suspicious Action: ...".
    game::game_frame_count.set(321);
    name_player(0, "Alice");
    name_player(1, "Bob");
    // One string in game memory serves as the name of every known unit, so reports name each of
    // them "Zergling".
    unit_name = game_scratch(16);
    std::strcpy(game_chars(unit_name), "Zergling");
    // Matches only the low 16 bits of the id against the added units and returns 0 for any other
    // id, as for 0x63 below.
    fake_game().unit_from_id = [this](u32 id) {
      for (const auto& [unit_id, unit] : units)
        if (unit_id == (id & 0xFFFF)) return unit;
      return 0u;
    };
    // A failed lookup gives unit 0, and unit 0 gets no name.
    fake_game().unit_name = [this](u32 unit) { return unit != 0 ? unit_name : 0u; };
  }
  void TearDown() override { patches_installed = 0; }

  static void name_player(u32 slot, const char* name) { std::strcpy(game_chars(game::player_name_table.entry(slot)), name); }

  // A unit of the game: owner slot and the slots that see it (bit n for slot n).
  u32 add_unit(u16 id, u8 owner, u8 seen_by, u16 x = 1000, u16 y = 800) {
    u32 unit = game_scratch(0x50);
    u32 sprite = game_scratch(0x10);
    // A non-zero analysed word and a sprite are both needed for a unit to be analysed;
    // UnitsThatCannotBeAnalysedArePassedOver clears each of them in turn.
    game::unit_record::analysed_word.set(unit, 1);
    game::unit_record::sprite.set(unit, sprite);
    game::unit_record::map_x.set(unit, x);
    game::unit_record::map_y.set(unit, y);
    game::unit_record::owner.set(unit, owner);
    // Visibility is kept on the sprite: with seen_by 0x02, only slot 1 sees the unit.
    game::sprite_record::visibility.set(sprite, seen_by);
    units.emplace_back(id, unit);
    return unit;
  }

  // A command in game memory; the byte before it is the replay's player id.
  static u32 command(std::vector<u8> bytes, u8 player_id = 0) {
    // One extra byte in front holds the replay player id, and the returned address skips it,
    // pointing at the command's first byte.
    u32 at = game_scratch(static_cast<u32>(bytes.size()) + 1);
    game_bytes(at)[0] = player_id;
    std::memcpy(game_bytes(at + 1), bytes.data(), bytes.size());
    return at + 1;
  }

  // The live game executes slot's command through the hook of its kind.
  static void live(u8 slot, std::vector<u8> bytes) {
    // The hooks take the acting slot from the game's command player, not from the command bytes.
    game::command_player.set(slot);
    u32 at = command(bytes);
    // 0x09 (select) goes to the select hook and 0x14 (right-click) to the order hook; every other
    // kind, such as 0x15, goes to the target hook.
    if (bytes[0] == 0x09) on_select_command(at);
    else if (bytes[0] == 0x14) on_order_command(at);
    else on_target_command(at);
  }

  static Lines shown() {
    chat_queue_drain();
    Lines lines = fake_game().printed();
    // Only the print calls are removed, so the next shown() returns only new lines, while other
    // calls such as move_screen keep adding up over the whole test.
    fake_game().calls.erase(std::remove_if(fake_game().calls.begin(), fake_game().calls.end(),
                                           [](const GameCall& call) { return call.routine == "print_text"; }),
                            fake_game().calls.end());
    return lines;
  }

  // Pairs of unit id and unit address, searched by the unit_from_id fake.
  std::vector<std::pair<u32, u32>> units;
  u32 unit_name = 0;
};

TEST_F(ActionAnalysis, LiveCommandsOnUnitsOfAnotherPlayer) {
  // Bit n of seen_by is slot n: 0x02 is Bob alone, 0x03 is both players, 0x01 is Alice alone.
  add_unit(5, 1, 0x02);  // Bob's, hidden from Alice
  add_unit(6, 1, 0x03);  // Bob's, seen by both
  add_unit(7, 0, 0x01);  // Alice's own
  struct Case {
    const char* what;
    u8 slot;
    std::vector<u8> bytes;
    Lines printed;
    u32 enemy_selections;  // of slot 0 after the command
  };
  // The cases run in order against one match, so enemy_selections is a running total. Only single
  // selects of Bob's units raise it, hidden or visible; orders, own units, unknown ids, two-unit
  // selections and slot 8 leave it at 2.
  const Case cases[] = {
      {"one hidden enemy unit selected", 0, {0x09, 0x01, 0x05, 0x00},
       {"(321) Suspicious Action: player \"Alice\" select \"Zergling\" (5) of \"Bob\""}, 1},
      {"a visible one counts, silently", 0, {0x09, 0x01, 0x06, 0x00}, {}, 2},
      {"two units are never analysed", 0, {0x09, 0x02, 0x05, 0x00, 0x06, 0x00}, {}, 2},
      {"own unit", 0, {0x09, 0x01, 0x07, 0x00}, {}, 2},
      {"right-click with target 0", 0, {0x14, 0x10, 0x00, 0x20, 0x00, 0x00, 0x00}, {}, 2},
      {"right-click on the hidden unit", 0, {0x14, 0x10, 0x00, 0x20, 0x00, 0x05, 0x00},
       {"(321) Suspicious Action: player \"Alice\" move on \"Zergling\" (5) of \"Bob\""}, 2},
      {"targeted order on the hidden unit", 0, {0x15, 0x10, 0x00, 0x20, 0x00, 0x05, 0x00},
       {"(321) Suspicious Action: player \"Alice\" target \"Zergling\" (5) of \"Bob\""}, 2},
      {"an order on a visible unit", 0, {0x15, 0x10, 0x00, 0x20, 0x00, 0x06, 0x00}, {}, 2},
      {"a unit the game does not know", 0, {0x09, 0x01, 0x63, 0x00}, {}, 2},
      {"Bob on his own unit", 1, {0x09, 0x01, 0x05, 0x00}, {}, 2},
      {"Bob selects Alice's unit, which he cannot see", 1, {0x09, 0x01, 0x07, 0x00},
       {"(321) Suspicious Action: player \"Bob\" select \"Zergling\" (7) of \"Alice\""}, 2},
      {"a slot of 8 or more", 8, {0x09, 0x01, 0x05, 0x00}, {}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    live(c.slot, c.bytes);
    EXPECT_EQ(shown(), c.printed);
    EXPECT_EQ(match.enemy_select_count[0], c.enemy_selections);
  }
  // Bob's selection of Alice's unit counts for slot 1 alone.
  EXPECT_EQ(match.enemy_select_count[1], 1u);
  EXPECT_TRUE(fake_game().calls_to("move_screen").empty()) << "a live game's view stays";
}

TEST_F(ActionAnalysis, UnitsThatCannotBeAnalysedArePassedOver) {
  u32 no_word = add_unit(5, 1, 0x00);
  game::unit_record::analysed_word.set(no_word, 0);
  u32 no_sprite = add_unit(6, 1, 0x00);
  game::unit_record::sprite.set(no_sprite, 0);
  live(0, {0x09, 0x01, 0x05, 0x00});
  live(0, {0x09, 0x01, 0x06, 0x00});
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(match.enemy_select_count[0], 0u);
}

TEST_F(ActionAnalysis, NeutralUnitsAreReportedButNotCountedAndNamesFallBack) {
  // Owner 11 is no player slot: the action is still reported, but it adds to no enemy-selection
  // count.
  add_unit(9, 11, 0x00);  // owned by no player slot
  fake_game().unit_name = [](u32) { return 0u; };
  live(0, {0x09, 0x01, 0x09, 0x00});
  EXPECT_EQ(shown(), Lines{"(321) Suspicious Action: player \"Alice\" select \"(unknow unit)\" (9) of \"(unknow player)\""});
  EXPECT_EQ(match.enemy_select_count[0], 0u);
  // The arguments are unit id 9, slot 0 and an action kind, 0x0C, that has no word of its own, so
  // the line reads "(unknown action)".
  check_suspicious_action(9, 0, 0x0C);
  EXPECT_EQ(shown(), Lines{"(321) Suspicious Action: player \"Alice\" (unknown action) on \"(unknow unit)\" (9) of "
                           "\"(unknow player)\""});
  // Slot 2 has an empty name and 8 is past the eight slots, so both give the fallback text.
  EXPECT_STREQ(player_name_or_unknown(2), "(unknow player)") << "an empty name";
  EXPECT_STREQ(player_name_or_unknown(8), "(unknow player)");
  EXPECT_STREQ(player_name_or_unknown(1), "Bob");
}

TEST_F(ActionAnalysis, LiveHooksOnlyWithBwacInALiveGame) {
  add_unit(5, 1, 0x02);
  bwac = 0;
  live(0, {0x09, 0x01, 0x05, 0x00});
  bwac = 1;
  match.is_live_game = 0;
  live(0, {0x09, 0x01, 0x05, 0x00});
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(match.enemy_select_count[0], 0u);
  // The unit lookup is never called: both hooks stop before decoding the command.
  EXPECT_TRUE(fake_game().calls_to("unit_from_id").empty());
}

TEST_F(ActionAnalysis, ReplayCommandsAreStampedWithTheirBlocksFrame) {
  match.is_live_game = 0;
  match.is_replay = 1;
  // Replay commands carry a player id rather than a slot, so this table is what ties the command
  // to Bob.
  match.player_slot_by_id[3] = 1;  // Bob is player id 3 of the replay
  // Reports use the replay block's frame, 77, not the game's frame count of 90.
  match.replay_command_frame = 77;
  game::game_frame_count.set(90);
  add_unit(7, 0, 0x01, 300, 100);
  on_replay_command(command({0x09, 0x01, 0x07, 0x00}, 3));
  EXPECT_EQ(shown(), Lines{"(77) Suspicious Action: player \"Bob\" select \"Zergling\" (7) of \"Alice\""});
  EXPECT_EQ(match.enemy_select_count[1], 1u);
  EXPECT_EQ(match.action_count[1], 1u);
  EXPECT_TRUE(fake_game().calls_to("replay_pause").empty()) << "the game's view flag is off";

  // With the view flag the game pauses and shows the unit, unless the pause is blocked.
  game::replay_view_flag.set(1);
  // Unit 7 is at (300, 100); centring the view on it goes below 0 on both axes and stops there,
  // giving (0, 0).
  on_replay_command(command({0x14, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00}, 3));
  ASSERT_EQ(fake_game().calls_to("replay_pause").size(), 1u);
  EXPECT_EQ(fake_game().calls_to("move_screen").back().values, (std::vector<u32>{0, 0}))
      << "near the map's corner the view stops at 0";
  // The block stops only replay_pause: the view still moves and the line is still shown.
  game::replay_pause_block.set(1);
  on_replay_command(command({0x15, 0x00, 0x00, 0x00, 0x00, 0x07, 0x00}, 3));
  EXPECT_EQ(fake_game().calls_to("replay_pause").size(), 1u);
  EXPECT_EQ(fake_game().calls_to("move_screen").size(), 2u);
  EXPECT_EQ(shown().size(), 2u);

  // bwac off silences the reports, but slot 1's action count still reaches 4, one for each replay
  // command.
  bwac = 0;  // the APM still counts
  on_replay_command(command({0x09, 0x01, 0x07, 0x00}, 3));
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(match.action_count[1], 4u);
}

TEST_F(ActionAnalysis, ReplayPlayerIdsOfEightAndMoreBelongToNoSlot) {
  match.is_replay = 1;
  match.is_live_game = 0;
  add_unit(7, 0, 0x00);
  // Player id 9 maps to no slot, so nothing is reported and no slot's action count changes.
  on_replay_command(command({0x09, 0x01, 0x07, 0x00}, 9));
  EXPECT_TRUE(shown().empty());
  for (u32 count : match.action_count) EXPECT_EQ(count, 0u);
}

TEST_F(ActionAnalysis, EnemySelectionReportListsNamedSlots) {
  match.enemy_select_count[0] = 3;
  match.enemy_select_count[1] = 0;
  match.enemy_select_count[4] = 9;  // no name: not listed
  name_player(6, "Carol");
  match.enemy_select_count[6] = 1;
  // Named slots are listed in slot order after the heading, including Bob with a count of 0.
  enemy_select_report();
  EXPECT_EQ(shown(), (Lines{"Count of enemy selections for all players (0=suspicious in long replays):", "Alice: 3",
                            "Bob: 0", "Carol: 1"}));
}

}  // namespace
