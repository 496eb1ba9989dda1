#pragma once
// The per-game state of the in-game features: reset at every game start, touched only by the
// game's thread, except the two flags of what is on screen, which the IM listener's thread
// reads too: those are written and read whole (match_flag_set, match_flag).
#include "platform/types.h"

struct MatchState {
  u32 is_live_game;        // a game the local user plays is on screen
  u32 is_replay;           // a replay is on screen
  u32 local_slot;          // the local player's slot (set in a game only)
  u32 current_frame;       // game_frame_count at the top of the frame tick
  u32 observer_mode_on;    // the observer patches are applied
  i32 fp_player;           // slot whose first-person view is followed, -1 for none
  u8 fp_data_present;      // the replay carries first-person records
  u8 fpemul_warned;        // the fpemul warning was shown
  i16 fp_selection[12];    // the followed player's selection (unit ids)
  i16 fp_selection_count;
  u32 action_count[8];        // commands per slot, basis of the APM
  u32 enemy_select_count[8];  // selections of another player's unit per slot
  u8 player_slot_by_id[8];    // replay player id to slot
  u32 warning_count;          // command-block overflow events of this game
  u32 replay_control_ptr;     // copy of the game's replay_control
  u32 replay_command_frame;   // frame of the replay command block being read
};

extern MatchState match;

inline void match_flag_set(u32& flag, u32 value) { __atomic_store_n(&flag, value, __ATOMIC_RELAXED); }
inline u32 match_flag(const u32& flag) { return __atomic_load_n(&flag, __ATOMIC_RELAXED); }
