#pragma once
// The end of a live game: the result line, the automatic save of the replay and the ladder's
// result report and replay upload. The handler itself, on_game_end, is in game/game_events.h.
#include "platform/types.h"

// The replay the game end hands to the upload; empty when none. Cleared at every game end.
extern char upload_path[260];

// What the ladder state says about the upload at game end.
struct LadderAtGameEnd {
  bool upload_path_set;
  bool wgtour_session;
  bool launcher_enabled;
  bool wgtour_game;
  u32 realm;        // the detected Battle.net server
  u32 rusrv;        // the RusSrv server's address
  u32 game_number;  // as the ladder set it for this game
};
struct GameEndUpload {
  bool start;
  u32 game_id;
};
// Upload when a path is set and either the game was a WGTour game of a logged-in ladder session
// or the game ran on RusSrv, which numbers its games by the time (calendar seconds plus the
// system's tick count, kept to 32 bits).
GameEndUpload game_end_upload(const LadderAtGameEnd& ladder, u32 calendar_seconds, u32 tick_count);
