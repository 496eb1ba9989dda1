// The replay reader on real replays of both formats and on files that are not whole replays.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/tools/command_stream.h"
#include "tools/replay_file/crc32.h"
#include "tools/replay_file/replay_commands.h"
#include "tools/replay_file/replay_facts.h"
#include "tools/replay_file/replay_sections.h"
#include "tools/replay_file/replay_write.h"

namespace {

std::string fixture(const char* name) {
  // A missing file gives an empty string, which the first test catches with its ASSERT.
  std::ifstream in(std::string(VELKOR_FIXTURES_DIR "/") + name, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

ReplaySections read(const std::string& bytes) {
  return read_replay_sections(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()));
}

// Writes a little-endian u32 over four bytes of the file at the given offset.
void put_u32(std::string& bytes, std::size_t at, u32 value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// In the imploded fixture the header section ends at 213; the commands' length section follows
// (checksum, one chunk, its length 4, the length itself at 225).
constexpr std::size_t korean_commands_length_section = 213;
// The commands' length section starts at 213 with its checksum, and the length it guards is at
// 225.
constexpr std::size_t korean_commands_length = 225;

TEST(ReplaySections, ReadsEveryPartOfBothFormats) {
  struct Case {
    const char* file;
    ReplayFormat format;
    bool names;
    std::size_t tagged;
  };
  // tagged counts the four-letter sections after the map in zlib replays; the imploded fixtures
  // have none.
  const Case cases[] = {
      {"public-replay-korean-names.rep", ReplayFormat::imploded, false, 0},
      {"public-replay-korean-map.rep", ReplayFormat::imploded, false, 0},
      {"public-replay-1-21.rep", ReplayFormat::zlib, true, 4},
      {"public-replay-1-21-ums.rep", ReplayFormat::zlib, true, 5},
      {"public-replay-1.rep", ReplayFormat::zlib, true, 5},
  };
  for (const Case& c : cases) {
    std::string bytes = fixture(c.file);
    ASSERT_FALSE(bytes.empty()) << c.file;
    ReplaySections r = read(bytes);
    EXPECT_EQ(r.fault, ReplayFault::none) << c.file << " in " << replay_part_name(r.fault_in);
    EXPECT_EQ(r.format, c.format) << c.file;
    EXPECT_TRUE(r.has_header && r.has_commands && r.has_map) << c.file;
    EXPECT_EQ(r.header.size(), replay_header_size) << c.file;
    // A map is a CHK: tagged records of 4 letters and a length, the first of them "TYPE" or "VER ".
    ASSERT_GE(r.map.size(), 8u) << c.file;
    std::string first(reinterpret_cast<const char*>(r.map.data()), 4);
    EXPECT_TRUE(first == "TYPE" || first == "VER ") << c.file << ": " << first;
    EXPECT_EQ(r.has_names, c.names) << c.file;
    EXPECT_EQ(r.tagged.size(), c.tagged) << c.file;
    // end is where the replay's own bytes stop; for a plain replay that is the whole file.
    EXPECT_EQ(r.end, bytes.size()) << c.file;
  }
}

TEST(ReplaySections, WhatFollowsTheGameIsLeftToOthers) {
  std::string replay = fixture("public-replay-korean-names.rep");
  // Bytes after the game's sections are not the replay's: end stays at the replay's size and no
  // names are found.
  std::string with_section = replay + std::string(16, '\0') + "chat text, a check block and a footer";
  ReplaySections r = read(with_section);
  EXPECT_EQ(r.fault, ReplayFault::none);
  EXPECT_FALSE(r.has_names);
  EXPECT_EQ(r.end, replay.size());

  // Tagged sections behind imploded ones (as some tools write them) are the replay's own.
  std::string tagged = replay + "Sbat" + std::string("\x05\0\0\0", 4) + "12345";
  // "Sbat" with a four-byte length of 5 and five bytes is read as the replay's own, so end moves
  // past it. The length is built with an explicit size because it holds NUL bytes.
  ReplaySections t = read(tagged + std::string(16, '\0'));
  EXPECT_EQ(t.fault, ReplayFault::none);
  ASSERT_EQ(t.tagged.size(), 1u);
  EXPECT_EQ(std::string(t.tagged[0].tag.data(), 4), "Sbat");
  EXPECT_EQ(t.end, tagged.size());
}

TEST(ReplaySections, NamesWhatIsNotAReplay) {
  std::string text = "These are my notes for the final round";  // 38 bytes
  std::string foreign_id = fixture("public-replay-korean-names.rep").substr(0, 400);
  foreign_id.replace(12, 4, "xxRS");
  // Empty input, prose, 600 repeated bytes, a prefix whose id at bytes 12..15 is replaced, and the
  // first 15 bytes of a zlib replay are all refused outright. An 18-byte prefix, in contrast, is
  // taken as a replay cut in its header.
  const std::string cases[] = {"", text, std::string(600, '\x5A'), foreign_id, fixture("public-replay-1.rep").substr(0, 15)};
  for (const std::string& bytes : cases) {
    ReplaySections r = read(bytes);
    EXPECT_EQ(r.fault, ReplayFault::not_replay) << bytes.size();
    EXPECT_EQ(r.format, ReplayFormat::unknown) << bytes.size();
    EXPECT_FALSE(r.has_header);
  }
}

TEST(ReplaySections, NamesThePartWhereAReplayEnds) {
  std::string korean = fixture("public-replay-korean-names.rep");
  struct Case {
    std::string bytes;
    ReplayPart part;
    bool header;
  };
  // The header ends at 213, so 100 bytes stop inside it and 220 stop inside the commands' length
  // section. 5000 stop in the commands, and the last 10 bytes missing cut the map. has_header is
  // true once the header is whole.
  const Case cases[] = {
      {korean.substr(0, 100), ReplayPart::header, false},
      {korean.substr(0, 220), ReplayPart::commands_length, true},
      {korean.substr(0, 5000), ReplayPart::commands, true},
      {korean.substr(0, korean.size() - 10), ReplayPart::map, true},
      {fixture("public-replay-cut-short.rep"), ReplayPart::map_length, true},
      {fixture("public-replay-1-21.rep").substr(0, 18), ReplayPart::header, false},
  };
  for (const Case& c : cases) {
    ReplaySections r = read(c.bytes);
    EXPECT_EQ(r.fault, ReplayFault::cut_short) << c.bytes.size();
    EXPECT_EQ(r.fault_in, c.part) << c.bytes.size() << ": " << replay_part_name(r.fault_in);
    EXPECT_EQ(r.has_header, c.header) << c.bytes.size();
  }
}

TEST(ReplaySections, DamageAndCraftedSizesAreRefused) {
  std::string korean = fixture("public-replay-korean-names.rep");

  std::string flipped = korean;
  // One flipped header byte no longer matches its checksum.
  flipped[120] = static_cast<char>(flipped[120] ^ 0x55);
  ReplaySections damaged = read(flipped);
  EXPECT_EQ(damaged.fault, ReplayFault::damaged);
  EXPECT_EQ(damaged.fault_in, ReplayPart::header);

  // A commands' length beyond any game, with a checksum that matches it.
  std::string huge = korean;
  put_u32(huge, korean_commands_length, 0x7FFFFFFF);
  const u8 length[] = {0xFF, 0xFF, 0xFF, 0x7F};
  // The stored checksum is crc32_of the length's four bytes XOR 0xFFFFFFFF, so the huge length
  // passes the check and is refused for its size alone.
  put_u32(huge, korean_commands_length_section, crc32_of(length, 4) ^ 0xFFFFFFFF);
  ReplaySections large = read(huge);
  EXPECT_EQ(large.fault, ReplayFault::too_large);
  EXPECT_EQ(large.fault_in, ReplayPart::commands);
  EXPECT_TRUE(large.has_header);

  // A length within bounds that the chunks do not hold: the count of chunks gives it away.
  std::string longer = korean;
  u32 declared = 10u << 20;
  const u8 bigger[] = {static_cast<u8>(declared), static_cast<u8>(declared >> 8), static_cast<u8>(declared >> 16), 0};
  // A 10 MiB length passes the size check, but the number of chunks that follow cannot hold it, so
  // the commands are damaged.
  put_u32(longer, korean_commands_length, declared);
  put_u32(longer, korean_commands_length_section, crc32_of(bigger, 4) ^ 0xFFFFFFFF);
  ReplaySections miscounted = read(longer);
  EXPECT_EQ(miscounted.fault, ReplayFault::damaged);
  EXPECT_EQ(miscounted.fault_in, ReplayPart::commands);
}

TEST(ReplayFacts, TheHeaderOfANewerReplay) {
  ReplayFacts f{};
  ASSERT_TRUE(replay_facts(read(fixture("public-replay-1-21.rep")), &f));
  EXPECT_EQ(f.engine, 1);
  EXPECT_EQ(f.frames, 715u);
  EXPECT_EQ(f.start_time, 1578881288u);
  EXPECT_EQ(f.title, "u");
  EXPECT_EQ(f.map, "\x07\xEC\xA0\x9C" "3\xEC\x84\xB8\xEA\xB3\x84(Third World) \x05");
  EXPECT_EQ(f.map_width, 128);
  EXPECT_EQ(f.map_height, 112);
  EXPECT_STREQ(game_type_name(f.game_type), "Melee");
  EXPECT_STREQ(speed_name(f.speed), "Fastest");
  ASSERT_EQ(f.players.size(), 2u);
  EXPECT_EQ(f.players[0].name, "u");
  EXPECT_EQ(f.players[0].kind, PlayerKind::human);
  EXPECT_STREQ(race_name(f.players[0].race), "Terran");
  EXPECT_STREQ(colour_name(f.players[0].colour), "Blue");
  EXPECT_EQ(f.players[1].name, "Sargas Tribe");
  EXPECT_EQ(f.players[1].kind, PlayerKind::computer);
  EXPECT_STREQ(race_name(f.players[1].race), "Protoss");
  EXPECT_STREQ(colour_name(f.players[1].colour), "Teal");
  EXPECT_EQ(f.players[0].team, f.players[1].team);

  // f is reused; the player count of 2 shows a second read replaces the players rather than adding
  // to them.
  ASSERT_TRUE(replay_facts(read(fixture("public-replay-1.rep")), &f));
  EXPECT_STREQ(game_type_name(f.game_type), "Top vs Bottom");
  ASSERT_EQ(f.players.size(), 2u);
  EXPECT_EQ(f.players[0].name, "[z]home");
  EXPECT_STREQ(race_name(f.players[0].race), "Zerg");
  EXPECT_STREQ(colour_name(f.players[1].colour), "Orange");
  EXPECT_NE(f.players[0].team, f.players[1].team);
}

TEST(ReplayFacts, AReplayCutInItsMapStillTellsItsHeader) {
  ReplaySections cut = read(fixture("public-replay-cut-short.rep"));
  ReplayFacts f{};
  ASSERT_TRUE(replay_facts(cut, &f));
  EXPECT_GT(f.frames, 0u);
  EXPECT_FALSE(f.players.empty());
  // An input that is no replay returns false.
  EXPECT_FALSE(replay_facts(read("not a replay at all"), &f));
}

}  // namespace

namespace {

TEST(ReplayWrite, WhatTheWriterWritesReadsBackWhole) {
  ReplayPlan plan;
  plan.frames = 2761;
  plan.start_time = 1700000000;
  plan.title = "Final";
  plan.players = {{"Alice", 0, 1, PlayerKind::human, 0}, {"Bob", 2, 2, PlayerKind::human, 1}};
  // A 20000-byte chat stream needs three chunks, so the chunk loop of both writer and reader runs
  // more than once.
  plan.commands = chat_command_stream(std::string(20000, 'Z'));  // three chunks
  std::string bytes = replay_file_bytes(plan);
  ReplaySections r = read(bytes);
  ASSERT_EQ(r.fault, ReplayFault::none) << replay_part_name(r.fault_in);
  EXPECT_EQ(r.format, ReplayFormat::imploded);
  // The written commands come back byte for byte, which makes the writer usable for building test
  // streams.
  EXPECT_EQ(r.commands, plan.commands);
  EXPECT_EQ(r.end, bytes.size());
  ReplayFacts f{};
  ASSERT_TRUE(replay_facts(r, &f));
  EXPECT_EQ(f.frames, 2761u);
  EXPECT_EQ(f.title, "Final");
  ASSERT_EQ(f.players.size(), 2u);
  EXPECT_EQ(f.players[1].name, "Bob");
  EXPECT_STREQ(race_name(f.players[1].race), "Protoss");
}

TEST(ReplayWrite, AnEmptySeatKeepsTheSeatsAfterItInPlace) {
  ReplayPlan plan;
  plan.players = {{"", 1, 1, PlayerKind::none, 0}, {"Alice", 0, 1, PlayerKind::human, 1},
                  {"", 1, 1, PlayerKind::none, 2}, {"Bob", 2, 1, PlayerKind::human, 3}};
  ReplayFacts f{};
  ASSERT_TRUE(replay_facts(read(replay_file_bytes(plan)), &f));
  EXPECT_EQ(f.host, "Alice");
  ASSERT_EQ(f.players.size(), 2u);
  EXPECT_EQ(f.players[0].index, 1);
  EXPECT_EQ(f.players[0].id, 1);
  EXPECT_EQ(f.players[1].index, 3);
  EXPECT_EQ(f.players[1].id, 3);
  EXPECT_EQ(f.players[1].name, "Bob");
}

}  // namespace

namespace {

// The command streams of the real replays walk whole; streams a game never writes are named, and
// a command that cannot be read costs the rest of its block, not the replay.
TEST(ReplayCommands, RealStreamsWalkWholeAndCraftedOnesAreNamed) {
  struct Real {
    const char* file;
    u32 commands;
  };
  // The command counts of the real fixtures; a walk must reach the end with no unknown command.
  for (const Real& real : {Real{"public-replay-korean-names.rep", 17497}, Real{"public-replay-korean-map.rep", 15579},
                           Real{"public-replay-1.rep", 13951}, Real{"public-replay-1-21.rep", 3}}) {
    ReplaySections r = read(fixture(real.file));
    CommandWalk walk = walk_commands(r.commands);
    EXPECT_EQ(walk.fault, CommandFault::none) << real.file << " at " << walk.offset;
    EXPECT_EQ(walk.unknown, 0u) << real.file;
    EXPECT_EQ(walk.commands, real.commands) << real.file;
  }
  // A block is a four-byte little-endian frame, here with its top two bytes zero, then a one-byte
  // length and the commands.
  auto block = [](u32 frame, std::vector<u8> commands) {
    std::vector<u8> out = {static_cast<u8>(frame), static_cast<u8>(frame >> 8), 0, 0, static_cast<u8>(commands.size())};
    for (u8 byte : commands) out.push_back(byte);  // (insert trips a false bounds warning of the 32-bit build)
    return out;
  };
  auto join = [](std::vector<std::vector<u8>> parts) {
    std::vector<u8> out;
    for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  const std::vector<u8> select_two = {0, 0x09, 2, 1, 0, 2, 0};  // player 0 selects units 1 and 2
  const std::vector<u8> stop = {1, 0x1A, 0};
  struct Case {
    const char* what;
    std::vector<u8> stream;
    CommandFault fault;
    u32 commands, unknown;
  };
  // The block loses its last byte, so its declared length runs past the stream and nothing in it
  // is counted.
  std::vector<u8> cut = block(10, select_two);
  cut.pop_back();
  // An unknown command, or a selection whose count runs past its block, is counted unknown and
  // skips the rest of its block, while later blocks are still walked. A block going back in time
  // stops the walk after the commands before it.
  const std::vector<Case> cases = {
      {"two blocks", join({block(10, select_two), block(12, stop)}), CommandFault::none, 2, 0},
      {"two commands in a block", block(10, join({select_two, stop})), CommandFault::none, 2, 0},
      {"an unknown command skips its block", join({block(10, {0, 0xF0, 1, 2}), block(11, stop)}), CommandFault::none, 1, 1},
      {"a block cut off", cut, CommandFault::block_past_end, 0, 0},
      {"a lone frame number", {1, 0, 0}, CommandFault::block_past_end, 0, 0},
      {"back in time", join({block(12, stop), block(10, stop)}), CommandFault::frame_back, 1, 0},
      {"a selection counting past its block", join({block(10, {0, 0x09, 9, 1, 0}), block(11, stop)}), CommandFault::none,
       1, 1},
      {"a command without its id", block(10, {0}), CommandFault::none, 0, 1},
  };
  for (const Case& c : cases) {
    CommandWalk walk = walk_commands(c.stream);
    EXPECT_EQ(walk.fault, c.fault) << c.what;
    EXPECT_EQ(walk.commands, c.commands) << c.what;
    EXPECT_EQ(walk.unknown, c.unknown) << c.what;
  }
}

TEST(ReplayCommands, AStreamAGameNeverWritesMakesTheReplayDamaged) {
  ReplayPlan plan;
  plan.frames = 100;
  plan.players = {{"Alice", 0, 1, PlayerKind::human, 0}};
  // The first block is 4 frame bytes, a length byte and 3 command bytes, so the block with frame 5
  // starts at byte 8, as the detail reports.
  plan.commands = {10, 0, 0, 0, 3, 0, 0x1A, 0, 5, 0, 0, 0, 3, 0, 0x1A, 0};  // frame 10, then frame 5
  ReplaySections r = read(replay_file_bytes(plan));
  EXPECT_EQ(r.fault, ReplayFault::damaged);
  EXPECT_EQ(r.fault_in, ReplayPart::commands);
  EXPECT_EQ(r.fault_detail, "a frame block goes back in time (at byte 8)");
  EXPECT_TRUE(r.has_header);
}

}  // namespace
