#pragma once
// The stand-in's replay files, in the game's own format of 1.14 (tools/replay_file): the header
// with the players of the game that saved it, then the game's command stream.
#include <string>
#include <vector>

#include "platform/types.h"

namespace sim {

inline constexpr u32 replay_no_player = 0xFFFFFFFF;

struct ReplayPlayer {
  u32 id = replay_no_player;  // an empty slot
  std::string name;
};

struct ReplayCommand {
  u32 frame;
  u32 slot;
  std::vector<u8> bytes;  // the command id, then its data
};

struct ReplayFile {
  u32 frames = 0;
  u32 saved_by_slot = 0;
  ReplayPlayer players[8];
  std::vector<ReplayCommand> commands;
};

// False when the file cannot be written or a command is too long for the game's blocks.
bool replay_write(const std::string& path, const ReplayFile& replay);
// False when the file cannot be read or is no whole replay of the game.
bool replay_read(const std::string& path, ReplayFile* replay);

}  // namespace sim
