#pragma once
// A command stream of the game's shape for replays the tests write: the given bytes carried in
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
