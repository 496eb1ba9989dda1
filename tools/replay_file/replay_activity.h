#pragma once
// How each player played, from the command stream: actions per minute (APM), effective actions
// per minute (EAPM: the actions left once ineffective repeats are taken out), APM for each
// minute of game time, when the player left, and the winner where the replay lets one infer it
// (never recorded by the game: always marked inferred).
#include <vector>

#include "platform/types.h"
#include "tools/replay_file/replay_facts.h"
#include "tools/replay_file/replay_sections.h"

inline constexpr double replay_frames_per_minute = 60000.0 / replay_frame_ms;

struct PlayerActivity {
  u8 id;                 // the player number the commands carry (ReplayPlayer::id)
  u32 actions = 0;       // commands that are a player's actions (not keep-alives, syncs, chat ...)
  u32 effective = 0;     // of those, the ones EAPM keeps
  u32 apm = 0, eapm = 0;  // per minute of the time the player was in the game
  u32 left_frame = 0;    // the frame of the player's leave command; 0: stayed to the end
  std::vector<u32> apm_per_minute;  // actions in each whole or started minute of that time
};

struct ReplayActivity {
  std::vector<PlayerActivity> players;  // one for each of ReplayFacts::players, in that order
  int winner_team = -1;                 // inferred winning team; -1 when the replay cannot tell
};

// Nothing for a replay without whole commands.
ReplayActivity replay_activity(const ReplaySections& sections, const ReplayFacts& facts);
