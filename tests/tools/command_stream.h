#pragma once
// Command streams of the game's shape for replays the tests write. The given bytes carried in
// chat commands (0x5C: a player and 80 bytes of text), one frame block each.
#include <string>
#include <vector>

#include "platform/types.h"

inline std::vector<u8> chat_command_stream(const std::string& bytes) {
  std::vector<u8> stream;
  u32 frame = 1;
  for (std::size_t at = 0; at < bytes.size(); at += 81, frame += 3) {
    u8 block[5 + 83] = {static_cast<u8>(frame), static_cast<u8>(frame >> 8), static_cast<u8>(frame >> 16), 0, 83, 0,
                        0x5C};
    for (std::size_t i = 0; i < 81; ++i) block[7 + i] = at + i < bytes.size() ? static_cast<u8>(bytes[at + i]) : 0;
    stream.insert(stream.end(), block, block + sizeof block);
  }
  return stream;
}

// A command at its frame: the player, the command's id and its parameters.
struct TimedCommand {
  u32 frame;
  std::vector<u8> bytes;
};

// The commands in frame blocks, one block for each frame (the commands in frame order).
inline std::vector<u8> command_stream(const std::vector<TimedCommand>& commands) {
  std::vector<u8> stream;
  std::size_t size_at = 0;
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const TimedCommand& command = commands[i];
    if (i == 0 || command.frame != commands[i - 1].frame) {
      for (int shift = 0; shift < 32; shift += 8) stream.push_back(static_cast<u8>(command.frame >> shift));
      size_at = stream.size();
      stream.push_back(0);
    }
    for (u8 byte : command.bytes) stream.push_back(byte);  // (insert trips a false bounds warning of the 32-bit build)
    stream[size_at] = static_cast<u8>(stream[size_at] + command.bytes.size());
  }
  return stream;
}
