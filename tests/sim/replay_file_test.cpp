// The stand-in's replays are the game's own of 1.14: whole to the replay reader of the tools,
// with the game's players, frames and command blocks, and they read back as they were written.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "sim/replay_file.h"
#include "tests/support/temp_dir.h"
#include "tools/replay_file/replay_facts.h"
#include "tools/replay_file/replay_sections.h"

namespace {

// Alice, Bob and Carol in slots 1, 2 and 5 (slot 0 and those between stay empty), saved by Bob;
// two commands share a frame, one is as long as a scenario's command may be.
sim::ReplayFile a_game() {
  sim::ReplayFile game;
  game.frames = 4321;
  game.saved_by_slot = 2;
  game.players[1] = {1, "Alice"};
  game.players[2] = {2, "Bob"};
  game.players[5] = {5, "Carol"};
  game.commands = {{0, 1, {0x09, 0x01, 0x34, 0x12}},
                   {17, 2, {0x14, 0x80, 0x02, 0x40, 0x01, 0x00, 0x00, 0xE4, 0x00}},
                   {17, 5, {0x1A}},
                   {900, 1, std::vector<u8>(250, 0x5C)},
                   {4321, 2, {0x15, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0xE4, 0x00, 0x00}}};
  return game;
}

ReplaySections sections_of(const std::string& bytes) {
  return read_replay_sections(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()));
}

void expect_same(const sim::ReplayFile& read, const sim::ReplayFile& written) {
  EXPECT_EQ(read.frames, written.frames);
  EXPECT_EQ(read.saved_by_slot, written.saved_by_slot);
  for (u32 slot = 0; slot < 8; ++slot) {
    EXPECT_EQ(read.players[slot].id, written.players[slot].id) << slot;
    EXPECT_EQ(read.players[slot].name, written.players[slot].name) << slot;
  }
  ASSERT_EQ(read.commands.size(), written.commands.size());
  for (std::size_t i = 0; i < written.commands.size(); ++i) {
    EXPECT_EQ(read.commands[i].frame, written.commands[i].frame) << i;
    EXPECT_EQ(read.commands[i].slot, written.commands[i].slot) << i;
    EXPECT_EQ(read.commands[i].bytes, written.commands[i].bytes) << i;
  }
}

TEST(SimReplayFile, IsAWholeReplayOfTheOlderFormatWithTheGamesPlayersAndCommands) {
  TempDir dir;
  sim::ReplayFile game = a_game();
  ASSERT_TRUE(sim::replay_write(dir.file("game.rep"), game));
  std::string bytes = dir.read("game.rep");

  ReplaySections r = sections_of(bytes);
  ASSERT_EQ(r.fault, ReplayFault::none) << replay_part_name(r.fault_in);
  EXPECT_EQ(r.format, ReplayFormat::imploded);
  EXPECT_TRUE(r.has_header && r.has_commands && r.has_map);
  EXPECT_EQ(r.end, bytes.size());
  ReplayFacts facts{};
  ASSERT_TRUE(replay_facts(r, &facts));
  EXPECT_EQ(facts.frames, 4321u);
  EXPECT_EQ(facts.host, "Alice");
  struct Seat {
    u8 index;
    const char* name;
  };
  const Seat seats[] = {{1, "Alice"}, {2, "Bob"}, {5, "Carol"}};
  ASSERT_EQ(facts.players.size(), std::size(seats));
  for (std::size_t i = 0; i < std::size(seats); ++i) {
    EXPECT_EQ(facts.players[i].index, seats[i].index) << i;
    EXPECT_EQ(facts.players[i].id, seats[i].index) << i;
    EXPECT_EQ(facts.players[i].name, seats[i].name) << i;
    EXPECT_EQ(facts.players[i].kind, PlayerKind::human) << i;
  }
  // The command stream as the game's: the first block is frame 0, 5 bytes, slot 1, then 0x09.
  ASSERT_GE(r.commands.size(), 7u);
  EXPECT_EQ(std::vector<u8>(r.commands.begin(), r.commands.begin() + 7), (std::vector<u8>{0, 0, 0, 0, 5, 1, 0x09}));

  sim::ReplayFile read;
  ASSERT_TRUE(sim::replay_read(dir.file("game.rep"), &read));
  expect_same(read, game);
}

TEST(SimReplayFile, ReadsPastThePluginsTextAndRefusesWhatIsNoWholeReplay) {
  TempDir dir;
  ASSERT_TRUE(sim::replay_write(dir.file("game.rep"), a_game()));
  std::string whole = dir.read("game.rep");
  struct Case {
    const char* name;
    std::string bytes;
    bool read;
  };
  const Case cases[] = {
      {"with text.rep", whole + std::string(16, '\0') + "chat text, a check block and a footer", true},
      {"cut short.rep", whole.substr(0, whole.size() - 9), false},
      {"header only.rep", whole.substr(0, 600), false},
      {"stand-in of old.rep", "SCSIMREP" + std::string(600, '\0'), false},
      {"empty.rep", "", false},
  };
  for (const Case& c : cases) {
    dir.write(c.name, c.bytes);
    sim::ReplayFile read;
    EXPECT_EQ(sim::replay_read(dir.file(c.name), &read), c.read) << c.name;
    if (c.read) expect_same(read, a_game());
  }
  sim::ReplayFile read;
  EXPECT_FALSE(sim::replay_read(dir.file("missing.rep"), &read));
}

// The plugin's check block covers a replay's first 512 bytes, of which bytes 4 to 507 reach the
// compared words: who played, for how long and who saved it must all change those.
std::string checked_bytes(const std::string& replay) { return replay.substr(4, 504); }

TEST(SimReplayFile, EachGameChangesTheBytesTheCheckCovers) {
  TempDir dir;
  ASSERT_TRUE(sim::replay_write(dir.file("game.rep"), a_game()));
  ASSERT_GE(dir.read("game.rep").size(), 512u);
  std::string first = checked_bytes(dir.read("game.rep"));
  struct Case {
    const char* change;
    void (*apply)(sim::ReplayFile&);
  };
  const Case cases[] = {
      {"frames", [](sim::ReplayFile& g) { g.frames += 1; }},
      {"saved by", [](sim::ReplayFile& g) { g.saved_by_slot = 5; }},
      {"a name", [](sim::ReplayFile& g) { g.players[5].name = "Carl"; }},
      {"the last slot's name", [](sim::ReplayFile& g) { g.players[7] = {7, "Dave"}; }},
  };
  for (const Case& c : cases) {
    sim::ReplayFile game = a_game();
    c.apply(game);
    ASSERT_TRUE(sim::replay_write(dir.file("other.rep"), game));
    EXPECT_NE(checked_bytes(dir.read("other.rep")), first) << c.change;
  }
}

TEST(SimReplayFile, ACommandLongerThanABlockHoldsIsNotWritten) {
  TempDir dir;
  sim::ReplayFile game = a_game();
  game.commands.push_back({4000, 1, std::vector<u8>(255, 0x5C)});
  EXPECT_FALSE(sim::replay_write(dir.file("game.rep"), game));
}

}  // namespace
