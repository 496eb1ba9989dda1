#include "game/game_end.h"

#include "core/game_calls.h"
#include "core/game_map.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "core/text.h"
#include "game/game_events.h"
#include "online/ladder_switch.h"
#include "online/launcher_thread.h"
#include "online/realm.h"
#include "online/servers.h"
#include "online/upload.h"
#include "online/wgt_session.h"
#include "platform/platform.h"
#include "replay/autoreplay.h"
#include "replay/rwt_embed.h"
#include "state/settings.h"

namespace {

constexpr u32 autoreplay_min_frames = 2760;  // two minutes at 23 frames a second

// Saves the replay under its automatic name, with its text, and returns whether it did.
bool autoreplay_save() {
  char* name = game::replay_name_buffer.chars();
  autoreplay_name(name);
  if (name[0] == '\0') return false;
  game_save_replay();
  if (!autoreplay_check_saved()) return false;  // the game's own failure says nothing; the log has told
  rwt_embed(autoreplay_rwt_name);
  return true;
}

}  // namespace

char upload_path[260] = "";

GameEndUpload game_end_upload(const LadderAtGameEnd& ladder, u32 calendar_seconds, u32 tick_count) {
  bool wgtour = ladder.wgtour_session && ladder.launcher_enabled && ladder.wgtour_game;
  bool rusrv = ladder.realm != 0 && ladder.realm == ladder.rusrv;  // 0: no realm known yet
  if (!ladder.upload_path_set || !(wgtour || rusrv)) return {false, 0};
  return {true, rusrv ? calendar_seconds + tick_count : ladder.game_number};
}

void on_game_end(u32 result) {
  // The game is over: a line queued for the game's chat area would only show at the start of the
  // next game. The log pane, where the player is after the game, shows it now, once.
  chat_print(PRINT_LOG, "Game result was: %s", result != 0 ? "WIN" : "LOSS");
  bool session = wgt_session.wgtour_session != 0;
  if ((autoreplay != 0 && game::game_frame_count.get() > autoreplay_min_frames) || session) {
    // The ladder uploads the replay just saved.
    if (autoreplay_save()) {
      if (!format_text(upload_path, sizeof upload_path, "%smaps\\replays\\%s", game_directory, autoreplay_rwt_name))
        upload_path[0] = '\0';
    }
  }
  if (session && launcher_enabled != 0) wgtour_game_result(result != 0 ? 1 : 0);
  LadderGame game = ladder_game_take();
  LadderAtGameEnd ladder{upload_path[0] != '\0', session, launcher_enabled != 0, game.wgtour_game,
                         realm_address(), servers.rusrv, game.game_number};
  GameEndUpload upload = game_end_upload(ladder, plat::calendar_seconds(), plat::tick_count());
  if (upload.start) upload_start(upload.game_id, upload_path);
  upload_path[0] = '\0';
}
