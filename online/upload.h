#pragma once
// Replay upload to the ladder's (or RusSrv's) web host, and the ladder's notices of a game's
// start and result.
#include "platform/platform.h"

// The game and result state, guarded by its lock (created at start-up).
void wgt_game_lock_init();
// Per-game state, set at a game's start and taken by the game-end handler.
extern u32 wgtour_game;  // the game started while logged in with a WGTour session
extern u32 game_number;  // sent as "gameid"

struct LadderGame {
  bool wgtour_game;
  u32 game_number;
};
// The game that ends, as its start left it; both are clear afterwards.
LadderGame ladder_game_take();

// A live game starts / ends (result 1 for a win).
void wgtour_game_start();
void wgtour_game_result(u32 result);
// Starts an upload thread for the replay (nothing while the launcher is disabled).
void upload_start(u32 game_id, const char* replay_path);

// One upload: allocated by upload_start from the process heap, owned and freed by its thread.
struct UploadJob {
  u32 game_id;
  char* replay_path;  // heap copy
};
inline constexpr u32 upload_retry_budget = 5;  // failed posts retried, for the whole upload
inline constexpr u32 upload_retry_pause_ms = 1000;
inline constexpr char upload_object_path[] = "/replayChunk.php";
inline constexpr u32 upload_answer_size = 1024;  // the web host's answer to a post is read into this

// Null when memory runs out.
UploadJob* upload_job_create(u32 game_id, const char* replay_path);
// The thread: the chunks of the replay, then the final post, to the RS web host when the game
// is on RusSrv, else to the ladder's; frees the job.
unsigned PLAT_CALLBACK upload_thread_main(void* job);
