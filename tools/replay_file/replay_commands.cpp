/*
 * Looks up each command's parameter size in a 256-entry table built at compile time from the id
 * and size pairs below; unlisted ids read as unknown, and two marker values stand for selections.
 * walk_commands reads the stream block by block, and within each block command by command, sizing
 * every command through command_parameter_size and handing it to visit. command_fault_words turns
 * the walk's fault into text.
 */
#include "tools/replay_file/replay_commands.h"

#include <array>

namespace {

// Each command's parameter size, looked up once a command: the walk meets millions of them.
constexpr u8 unknown = 0xFF, selection_of_2 = 0xFE, selection_of_4 = 0xFD;

struct Sized {
  u8 id;
  u8 size;
};

// Real sizes here reach at most 81, so 0xFD to 0xFF are free to mark unknown ids and the two kinds
// of selection.
constexpr Sized sizes[] = {
    {0x05, 0},  {0x08, 0},  {0x10, 0},  {0x11, 0},  {0x18, 0},  {0x19, 0},  {0x1B, 0},  {0x1C, 0},  {0x1D, 0},
    {0x27, 0},  {0x2A, 0},  {0x2E, 0},  {0x31, 0},  {0x33, 0},  {0x34, 0},  {0x36, 0},  {0x38, 0},  {0x39, 0},
    {0x3C, 0},  {0x54, 0},  {0x5A, 0},  {0x5B, 0},  {0x0C, 7},  {0x0D, 2},  {0x0E, 4},  {0x0F, 1},  {0x12, 4},
    {0x13, 2},  {0x14, 9},  {0x15, 10}, {0x1A, 1},  {0x1E, 1},  {0x1F, 2},  {0x20, 2},  {0x21, 1},  {0x22, 1},
    {0x23, 2},  {0x25, 1},  {0x26, 1},  {0x28, 1},  {0x29, 2},  {0x2B, 1},  {0x2C, 1},  {0x2D, 1},  {0x2F, 4},
    {0x30, 1},  {0x32, 1},  {0x35, 2},  {0x37, 6},  {0x3A, 1},  {0x3B, 1},  {0x3D, 1},  {0x3E, 5},  {0x3F, 7},
    {0x40, 17}, {0x41, 2},  {0x42, 1},  {0x43, 1},  {0x44, 2},  {0x45, 2},  {0x48, 12}, {0x55, 1},  {0x56, 9},
    {0x57, 1},  {0x58, 4},  {0x5C, 81}, {0x60, 11}, {0x61, 12}, {0x62, 4},
    // Selections: a count, then 2 bytes a unit (4 since 1.21).
    {0x09, selection_of_2}, {0x0A, selection_of_2}, {0x0B, selection_of_2},
    {0x63, selection_of_4}, {0x64, selection_of_4}, {0x65, selection_of_4},
};

constexpr std::array<u8, 256> size_table() {
  std::array<u8, 256> table{};
  // Every id starts as unknown; only ids in the list get a size, and a repeated id would take its
  // last entry.
  for (u8& size : table) size = unknown;
  for (const Sized& sized : sizes) table[sized.id] = sized.size;
  return table;
}

constexpr std::array<u8, 256> parameter_sizes = size_table();

u32 le32(const std::vector<u8>& bytes, u32 at) {
  return static_cast<u32>(bytes[at]) | static_cast<u32>(bytes[at + 1]) << 8 | static_cast<u32>(bytes[at + 2]) << 16 |
         static_cast<u32>(bytes[at + 3]) << 24;
}

}  // namespace

// A selection's size is the count byte plus the units: count 3 in 0x09 gives 1 + 3 * 2 = 7, and in
// 0x63 it gives 1 + 3 * 4 = 13. Only the count byte is checked against left; the caller checks the
// total.
i32 command_parameter_size(u8 id, const u8* parameters, u32 left) {
  u8 size = parameter_sizes[id];
  if (size == unknown) return -1;
  if (size == selection_of_2 || size == selection_of_4) {
    if (left < 1) return -2;
    return 1 + parameters[0] * (size == selection_of_4 ? 4 : 2);
  }
  return size;
}

CommandWalk walk_commands(const std::vector<u8>& stream, CommandVisit visit, void* context) {
  CommandWalk walk;
  u32 size = static_cast<u32>(stream.size()), at = 0, last_frame = 0;
  while (at < size) {
    // The block needs its 5-byte head (frame and size), and its size byte must fit what follows.
    // Subtracting from size, not adding to at, keeps the sum from wrapping.
    if (size - at < 5 || stream[at + 4] > size - at - 5) {
      walk.fault = CommandFault::block_past_end;
      walk.offset = at;
      return walk;
    }
    u32 frame = le32(stream, at), end = at + 5 + stream[at + 4];
    if (frame < last_frame) {
      walk.fault = CommandFault::frame_back;
      walk.offset = at;
      return walk;
    }
    last_frame = frame;
    ++walk.blocks;
    for (u32 p = at + 5; p < end;) {
      // A command needs at least its player and id bytes; fewer than 2 left counts as a count past
      // the end (-2).
      i32 parameters = end - p >= 2 ? command_parameter_size(stream[p + 1], stream.data() + p + 2, end - p - 2) : -2;
      // An unreadable command ends only this block: the rest is skipped and the walk goes on at
      // the next block.
      if (parameters < 0 || static_cast<u32>(parameters) > end - p - 2) {
        ++walk.unknown;
        break;
      }
      ++walk.commands;
      if (visit != nullptr)
        visit(ReplayCommand{frame, stream[p], stream[p + 1], stream.data() + p + 2, static_cast<u32>(parameters)},
              context);
      p += 2 + static_cast<u32>(parameters);
    }
    at = end;
  }
  return walk;
}

const char* command_fault_words(CommandFault fault) {
  switch (fault) {
    case CommandFault::none:
      break;
    case CommandFault::block_past_end:
      return "a frame block runs past their end";
    case CommandFault::frame_back:
      return "a frame block goes back in time";
  }
  return "";
}
