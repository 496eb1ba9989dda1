#pragma once
// A replay file's own sections, in both of the game's formats: up to 1.20 every chunk is
// imploded and the file starts with the id "reRS"; from 1.21 chunks are zlib streams, the id is
// "seRS" and tagged sections ("SKIN", "LMTS", ...) follow the player names. Each section:
//   u32 complement of the CRC-32 of its bytes | u32 chunk count | per chunk: u32 length, bytes
// with one chunk for every 8192 bytes of the section; a chunk as long as its part is stored as
// it is. A section of no bytes is not in the file at all. What follows the game's sections (a
// Replay With Text section, another tool's) is left to those who know it.
#include <array>
#include <string>
#include <vector>

#include "platform/types.h"

enum class ReplayFormat : u8 {
  unknown,   // not a replay, or too short to tell
  imploded,  // 1.20 and older, 1.14 among them
  zlib,      // 1.21 and later
};

enum class ReplayFault : u8 {
  none,
  not_replay,  // the file does not start as a replay does
  cut_short,   // the file ends inside the part named by `fault_in`
  damaged,     // that part does not unpack, its checksum does not match, or (the commands) their
               // frame blocks are not a game's (`fault_detail` says how)
  too_large,   // that part declares more bytes than any game writes
};

enum class ReplayPart : u8 { id, header, commands_length, commands, map_length, map, names, tagged };

// The most bytes a game writes in each part. Commands: a day-long game of eight players at 720
// actions a minute each stays below 64 MB; the map: the largest map (256 x 256) with its tiles,
// units and thousands of triggers stays below 16 MB.
inline constexpr u32 replay_header_size = 633;
inline constexpr u32 replay_names_size = 12 * 96;
inline constexpr u32 replay_commands_limit = 64u << 20;
inline constexpr u32 replay_map_limit = 16u << 20;
inline constexpr u32 replay_chunk_size = 8192;

struct ReplayTagged {
  std::array<char, 4> tag;
  u32 size;  // bytes in the file after the tag and the size
};

struct ReplaySections {
  ReplayFormat format = ReplayFormat::unknown;
  ReplayFault fault = ReplayFault::none;
  ReplayPart fault_in = ReplayPart::id;
  u32 fault_offset = 0;      // where in the file the faulty part starts
  std::string fault_detail;  // what is wrong inside a part that did unpack
  // Each holds the part's bytes once it was read whole and its checksum matched; those before a
  // fault are kept, so a replay cut off in its map still tells its header.
  std::vector<u8> header, commands, map, names;
  bool has_header = false, has_commands = false, has_map = false, has_names = false;
  std::vector<ReplayTagged> tagged;
  u32 end = 0;  // where the game's sections end: what follows belongs to other tools
};

ReplaySections read_replay_sections(const u8* bytes, u32 size);

// "the id", "the header", "the commands' length", ... for messages.
const char* replay_part_name(ReplayPart part);
// Whether that name takes a plural verb ("the commands do").
bool replay_part_plural(ReplayPart part);
