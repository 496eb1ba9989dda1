#pragma once
// The stand-in's replay files: a header of 512 bytes with the players of the game that saved
// it, then a body with the game's command blocks.
#include <string>
#include <vector>

#include "platform/types.h"

namespace sim {

inline constexpr u32 replay_header_size = 512;

struct ReplayPlayer {
  u32 id = 0xFFFFFFFF;  // empty
  std::string name;
};

struct ReplayCommand {
  u32 frame;
  u32 slot;
  std::vector<u8> bytes;
};

struct ReplayFile {
  u32 frames = 0;
  u32 saved_by_slot = 0;
  ReplayPlayer players[8];
  std::vector<ReplayCommand> commands;
};

bool replay_write(const std::string& path, const ReplayFile& replay);
// False when the file cannot be read or is no replay of the stand-in.
bool replay_read(const std::string& path, ReplayFile* replay);

}  // namespace sim
