#pragma once
// A replay in the format of the game up to 1.20 (1.14 among them), for the game stand-in and the
// tests: every chunk stored as it is (a chunk as long as its part), which the game's own reader
// and every other accepts as it accepts a chunk that did not compress.
#include <array>
#include <string>
#include <vector>

#include "platform/types.h"
#include "tools/replay_file/replay_facts.h"

struct ReplayPlanPlayer {
  std::string name;  // at most 24 bytes are kept
  u8 race = 1;
  u8 team = 1;
  PlayerKind kind = PlayerKind::human;
  u32 colour = 0;
};

struct ReplayPlan {
  u32 frames = 0;
  u32 start_time = 0;
  std::string title, map = "Stand-in";  // at most 27 and 25 bytes
  u16 map_width = 64, map_height = 64;
  u16 game_type = 2;                     // Melee
  std::vector<ReplayPlanPlayer> players;  // in the header's first seats (none for an empty one); at most 12
  std::array<u8, 12> spare{};             // header bytes 0x0C-0x17, which no reader gives a meaning
  std::vector<u8> commands;               // frame blocks as the game writes them
  std::vector<u8> map_data;               // a CHK; a small one of the map's size when empty
};

std::string replay_file_bytes(const ReplayPlan& plan);
