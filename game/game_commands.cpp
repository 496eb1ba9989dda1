/*
 * Handlers for three chat commands that act on the game on screen. enemyselects prints the
 * enemy-selection report, saverep saves the live game's replay under a fixed snapshot name, and
 * fpnext moves the first-person view to the next followed player.
 */
#include "game/game_commands.h"

#include <cstring>

#include "core/game_access.h"
#include "core/game_calls.h"
#include "core/game_map.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "core/text.h"
#include "game/action_analysis.h"
#include "game/first_person.h"
#include "platform/platform.h"
#include "state/match_state.h"

namespace {
constexpr char snapshot_name[] = "booyah";
}

void handle_enemyselects(CommandValue, u32, u32) {
  if (in_game()) enemy_select_report();
}

// The former snapshot is deleted first; the game's save routine alone decides about the text.
void handle_saverep(CommandValue, u32, u32) {
  if (!in_game() || match.is_live_game == 0) {
    chat_print(PRINT_INFO, "Note: you are not recording a replay.");
    return;
  }
  char path[260];
  bool whole = format_text(path, sizeof path, "%smaps\\replays\\%s.rep", game_directory, snapshot_name);
  // The old snapshot is deleted only when format_text built the whole path; with a cut path the
  // save still goes ahead.
  if (whole && plat::file_exists(path)) plat::file_delete(path);
  // sizeof snapshot_name counts the terminator, so all seven bytes of "booyah" are copied.
  std::memcpy(game::replay_name_buffer.chars(), snapshot_name, sizeof snapshot_name);
  game_save_replay();
  chat_print(PRINT_INFO, "Replay snapshot saved.");
}

void handle_fpnext(CommandValue, u32, u32) { fpnext(); }
