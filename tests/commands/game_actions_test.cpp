// The in-game action commands: the enemy-selection report and the replay snapshot.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "commands/command_parse.h"
#include "core/game_map.h"
#include "state/match_state.h"
#include "tests/commands/command_fixture.h"
#include "tests/support/fake_game.h"

namespace {

using Lines = std::vector<std::string>;

// Fixture that names player slots 0 and 2, leaves an earlier snapshot file on disk, and replaces
// the game's save with a probe that records what the save saw.
class GameActions : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    std::strcpy(game_chars(game::player_name_table.entry(0)), "Alice");
    std::strcpy(game_chars(game::player_name_table.entry(2)), "Bob");
    dir.write("maps/replays/booyah.rep", "the last snapshot");
    // The probe runs at the moment of the save. It records whether the old snapshot file was
    // already gone and which name sat in the buffer, then returns 1 as success.
    fake_game().save_replay = [this] {
      snapshot_gone_at_save = !std::filesystem::exists(dir.file("maps/replays/booyah.rep"));
      name_at_save = game::replay_name_buffer.chars();
      return 1u;
    };
  }
  // Every line here must be handled (return 1), whether or not it prints anything.
  void parse(const char* line) { EXPECT_EQ(command_parse(line), 1u) << line; }

  bool snapshot_gone_at_save = false;
  std::string name_at_save;
};

TEST_F(GameActions, EnemySelectsInAGameOnly) {
  // Only slot 2 gets a count, so slot 0 must report 0. Slot 1 has no line in the expected report.
  match.enemy_select_count[2] = 4;
  parse("/enemyselects");
  EXPECT_EQ(shown(), (Lines{"Count of enemy selections for all players (0=suspicious in long replays):", "Alice: 0",
                            "Bob: 4"}));
  in_replay();
  parse("/enemyselects");
  // In a replay the report is again the header plus the two player lines.
  EXPECT_EQ(shown().size(), 3u) << "replays too";
  out_of_game();
  parse("/enemyselects");
  EXPECT_TRUE(shown().empty());
}

TEST_F(GameActions, SaverepSavesASnapshotWhilePlaying) {
  // Filling the whole buffer with 'x' first means the exact match below can only pass if a
  // terminated name was written into the buffer before the save.
  std::memset(game::replay_name_buffer.chars(), 'x', game::replay_name_buffer.size);
  parse("/saverep");
  EXPECT_EQ(shown(), Lines{"Replay snapshot saved."});
  EXPECT_TRUE(snapshot_gone_at_save) << "the former snapshot was deleted first";
  EXPECT_EQ(name_at_save, "booyah");
}

TEST_F(GameActions, SaverepOutsideALiveGameOnlyAdvises) {
  // In both states that are not a live game, the snapshot keeps its contents and the save is never
  // reached, so the probe's name stays empty.
  for (bool replay : {true, false}) {
    if (replay) in_replay(); else out_of_game();
    parse("/saverep");
    EXPECT_EQ(shown(), Lines{"Note: you are not recording a replay."});
    EXPECT_EQ(dir.read("maps/replays/booyah.rep"), "the last snapshot");
    EXPECT_TRUE(name_at_save.empty());
  }
}

}  // namespace
