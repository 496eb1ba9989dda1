#pragma once
// What a replay's header tells: the game, its map and its players. Text is kept as the bytes
// the game stored (UTF-8 from 1.18, the system's code page before); the tools decode it.
//
// The header, 633 bytes: engine (0x00), frames (0x01), start time (0x08, seconds since 1970),
// game title (0x18, 28 bytes), map width and height (0x34), available slots (0x39), speed
// (0x3A), game type and sub-type (0x3C), host (0x48, 24 bytes), map name (0x61, 26 bytes), twelve
// players of 36 bytes (0xA1) and the colours of the first eight (0x251).
#include <string>
#include <vector>

#include "platform/types.h"
#include "tools/replay_file/replay_sections.h"

inline constexpr u32 replay_frame_ms = 42;  // one frame at the fastest speed, the one games use

enum class PlayerKind : u8 { none = 0, computer = 1, human = 2 };  // none: a seat nobody took

struct ReplayPlayer {
  u8 index;     // place among the header's twelve
  u16 slot_id;  // the lobby slot
  u8 id;        // the player number in the commands (255 for computers since 1.21)
  PlayerKind kind;
  u8 race;      // 0 Zerg, 1 Terran, 2 Protoss, 6 Random
  u8 team;
  u32 colour;   // an index of the game's colours (0 red to 11 azure); replay_no_colour for observers
  bool observer;
  std::string name;  // the long name of 1.18 and later where the replay has it
};

inline constexpr u32 replay_no_colour = 0xFFFFFFFF;

struct ReplayFacts {
  u8 engine;  // 0 StarCraft, 1 Brood War
  u32 frames;
  u32 start_time;
  std::string title, host, map;
  u16 map_width, map_height;
  u8 speed;  // 0 slowest to 6 fastest
  u16 game_type, sub_type;
  std::vector<ReplayPlayer> players;  // those who took part, humans and computers
};

// Facts from a header that was read; false when the replay has none.
bool replay_facts(const ReplaySections& sections, ReplayFacts* facts);

// Words for the codes above ("Zerg", "Melee", "Red", "Fastest"); "" for a code without one.
const char* race_name(u8 race);
const char* game_type_name(u16 type);
const char* colour_name(u32 colour);
const char* speed_name(u8 speed);
const char* engine_name(u8 engine);
