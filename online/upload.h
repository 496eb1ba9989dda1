#pragma once
// Replay upload to the ladder's (or RusSrv's) web host, and the ladder's notices of a game's
// start and result.
#include "platform/platform.h"

// The game and result state, guarded by its lock (created at start-up).
void wgt_game_lock_init();
// Per-game state read and cleared by the game-end handler.
extern u32 wgtour_game;       // the game started while logged in with a WGTour session
extern u32 game_number;       // sent as "gameid"
extern char upload_path[260]; // the replay to upload; empty when none

// A live game starts / ends (result 1 for a win).
void wgtour_game_start();
void wgtour_game_result(u32 result);
// Starts an upload thread for the replay (nothing while the launcher is disabled).
void upload_start(u32 game_id, const char* replay_path);
