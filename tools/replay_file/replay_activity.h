#pragma once
// How each player played, from the command stream: actions per minute (APM), effective actions
// per minute (EAPM: the actions left once ineffective repeats are taken out), APM for each
// minute of game time, when the player left, and the winner where the replay lets one infer it
// (never recorded by the game: always marked inferred).
#include <array>
#include <vector>

#include "platform/types.h"
#include "tools/replay_file/ineffective_actions.h"
#include "tools/replay_file/replay_facts.h"
#include "tools/replay_file/replay_sections.h"

inline constexpr double replay_frames_per_minute = 60000.0 / replay_frame_ms;

struct PlayerActivity {
  u8 id = 0;                        // the player number the commands carry (ReplayPlayer::id)
  u32 actions = 0;                  // commands that are a player's actions (not keep-alives, syncs, chat ...)
  u32 effective = 0;                // of those, the ones EAPM keeps
  u32 apm = 0, eapm = 0;            // per minute of the time the player was in the game, rounded
  bool left = false;                // the player's leave command is in the replay
  u32 left_frame = 0;               // its frame
  std::vector<u32> apm_per_minute;  // actions in each whole or started minute of that time
  std::array<u32, ineffective_kinds> ineffective{};  // the actions left out, by the rule that did
};

struct ReplayActivity {
  std::vector<PlayerActivity> players;  // one for each of ReplayFacts::players, in that order
  // The side that stayed when every other side left; empty when the replay cannot tell. Sides are
  // the header's teams when the players are on two or more, else (melee games put everyone on
  // one) each player is a side; observers are on none.
  std::vector<u32> winners;  // indices into players
  int winner_team = -1;      // the winners' team when sides are teams; -1 otherwise
};

// Whether a command is a player's own action, counted by APM: every command but those the game
// sends for the player (keep-alive 0x05, sync 0x37, latency 0x55, saved data 0x48, the lobby's
// 0x3C-0x45, briefing 0x54, replay speed 0x56), chat (0x5C) and leaving (0x57).
bool is_action(u8 id);

// Nothing for a replay without whole commands.
ReplayActivity replay_activity(const ReplaySections& sections, const ReplayFacts& facts);
