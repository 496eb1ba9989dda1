// The checks of the commands recorded into the replay being written: the size and command-count
// warnings of a frame, at most five a game, and the multicommanding suspicion at the 50th event.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/game_map.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "game/actions.h"
#include "game/command_frames.h"
#include "state/match_state.h"
#include "tests/support/fake_game.h"
#include "tests/support/temp_dir.h"

namespace {

using Lines = std::vector<std::string>;

class CommandFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_game();
    std::snprintf(log_path, sizeof log_path, "%s", dir.file("velkor-debug.txt").c_str());
    log_enabled = 1;
    match.is_live_game = 1;
    game::game_state.set(3);
    std::strcpy(game_chars(game::player_name_table.entry(0)), "Alice");
    std::strcpy(game_chars(game::player_name_table.entry(1)), "Bob");
    block = game_scratch(0x20);
    fake_game().command_length = [this](u32 command) {
      auto found = lengths.find(command);
      return found != lengths.end() ? found->second : 1u;
    };
    new_frame(100);
  }
  void TearDown() override {
    patches_installed = 0;
    log_enabled = 0;
  }

  // The game starts the block of a new frame.
  void new_frame(u32 frame) {
    game::game_frame_count.set(frame);
    game_store<u32>(block + 12, 0);
    game_store<u32>(block + 24, frame);
  }

  // Slot records a command of `length` bytes (one more with its player byte), as the game does:
  // the hook first, then the bytes join the block.
  void record(u8 slot, u32 length) {
    u32 command = game_scratch(length + 1) + 1;
    lengths[command] = length;
    game::command_player.set(slot);
    on_command_recorded(command, block);
    game_store<u32>(block + 12, game_load<u32>(block + 12) + length + 1);
  }

  // Log lines (level 3) and shown lines since the last call.
  Lines logged() {
    std::string log = dir.read("velkor-debug.txt");
    Lines lines;
    std::size_t at = log_seen;
    for (std::size_t end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string line = log.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::size_t text = line.find("-> ");  // after the time stamp; the banner has none
      if (text != std::string::npos) lines.push_back(line.substr(text + 3));
    }
    log_seen = at;
    return lines;
  }
  static Lines shown() {
    chat_queue_drain();
    Lines lines = fake_game().printed();
    fake_game().calls.clear();
    return lines;
  }

  TempDir dir;
  u32 block = 0;
  std::map<u32, u32> lengths;
  std::size_t log_seen = 0;
};

const char size_warning_bob[] = "Warning: replay corruption detected (size overflow, suspecting \"Bob\" with 200/251)";

TEST_F(CommandFrames, AFrameOf260BytesIsFineAnd261Overflow) {
  record(0, 59);   // 60 bytes
  record(1, 199);  // 200: 260 in the frame
  EXPECT_TRUE(logged().empty());
  record(0, 0);  // 1 more: 261
  EXPECT_EQ(logged(), Lines{size_warning_bob});
  EXPECT_EQ(match.warning_count, 1u);
  // The counters restarted before the command that overflowed: it alone is in them.
  record(1, 199);  // 1 + 200 since the restart
  EXPECT_TRUE(logged().empty());
  EXPECT_EQ(match.action_count[0], 2u);
  EXPECT_EQ(match.action_count[1], 2u);
}

TEST_F(CommandFrames, TheThirtyFirstCommandOfAFrameWarns) {
  for (int i = 0; i < 30; ++i) record(i < 20 ? 1 : 0, 1);
  EXPECT_TRUE(logged().empty()) << "the 30th command";
  record(0, 1);
  EXPECT_EQ(logged(),
            Lines{"Warning: replay corruption detected (to many commands, suspecting \"Bob\" with 20/30)"});
  record(0, 1);
  EXPECT_TRUE(logged().empty()) << "only the 31st";
  new_frame(101);
  for (int i = 0; i < 31; ++i) record(0, 1);
  EXPECT_EQ(logged(),
            Lines{"Warning: replay corruption detected (to many commands, suspecting \"Alice\" with 30/30)"})
      << "a new frame counts from zero";
  EXPECT_TRUE(shown().empty()) << "warnings go to the log only";
}

TEST_F(CommandFrames, ACommandWithoutPointerCountsOneByte) {
  game::command_player.set(0);
  for (u32 value : {0u, 0x665u, 0xFFFFFFFFu}) {
    on_command_recorded(value, block);
    game_store<u32>(block + 12, game_load<u32>(block + 12) + 1);
  }
  EXPECT_TRUE(fake_game().calls_to("command_length").empty());
  record(0, 257);  // 3 + 258 = 261
  EXPECT_EQ(logged(), Lines{"Warning: replay corruption detected (size overflow, suspecting \"Alice\" with 3/251)"});
}

TEST_F(CommandFrames, FiveWarningsAGameThenTheMulticommandingSuspicion) {
  // Each command of 130 bytes (131 with its player byte) after the first overflows its frame:
  // one event a command.
  record(1, 130);
  for (u32 event = 1; event <= 5; ++event) {
    record(1, 130);
    EXPECT_EQ(logged().size(), 1u) << "event " << event;
  }
  for (u32 event = 6; event <= 49; ++event) record(1, 130);
  EXPECT_EQ(match.warning_count, 49u);
  EXPECT_TRUE(logged().empty()) << "the sixth to 49th events print nothing";
  EXPECT_TRUE(shown().empty());

  const Lines suspicion = {"\x06Suspecious actions detected: Multicommanding by \"Bob\")",
                           "\x06If you play laggy game, please ignore this suspicion."};
  record(1, 130);  // the 50th event
  EXPECT_EQ(shown(), suspicion);
  new_frame(101);
  record(0, 1);  // no event: the lines come with every recorded command
  record(0, 1);
  Lines twice = suspicion;
  twice.insert(twice.end(), suspicion.begin(), suspicion.end());
  EXPECT_EQ(shown(), twice);
  record(0, 250);
  record(0, 250);  // the 51st event
  EXPECT_EQ(shown(), suspicion) << "the command before it";
  EXPECT_EQ(match.warning_count, 51u);
  record(0, 1);
  EXPECT_TRUE(shown().empty());
}

TEST_F(CommandFrames, TheBusiestSlot) {
  struct Case {
    u16 values[8];
    u32 slot;
    u32 value;
  };
  const Case cases[] = {
      {{0, 0, 0, 0, 0, 0, 0, 0}, 16, 0},
      {{7, 0, 0, 0, 0, 0, 0, 0}, 0, 7},
      {{1, 5, 0, 5, 0, 0, 0, 2}, 1, 5},
      {{0, 0, 0, 0, 0, 0, 0, 9}, 7, 9},
  };
  for (const Case& c : cases) {
    BusiestSlot busiest = busiest_slot(c.values);
    EXPECT_EQ(busiest.slot, c.slot);
    EXPECT_EQ(busiest.value, c.value);
  }
}

}  // namespace
