#include "game/game_events.h"

#include <cstring>

#include "core/game_access.h"
#include "core/game_calls.h"
#include "core/game_map.h"
#include "core/patch_engine.h"
#include "core/print.h"
#include "core/text.h"
#include "core/x86_encoding.h"
#include "game/first_person.h"
#include "game/game_stop.h"
#include "game/held_memory.h"
#include "game/hack_scan.h"
#include "game/integrity_checks.h"
#include "game/observer.h"
#include "online/lobby.h"
#include "online/upload.h"
#include "platform/platform.h"
#include "replay/rwt_load.h"
#include "replay/rwt_playback.h"
#include "replay/text_store.h"
#include "state/match_state.h"
#include "state/settings.h"

namespace {

constexpr u32 memory_check_mask = 0x7F;  // every 128th frame
constexpr u32 hack_scan_mask = 0xAC8;    // frames with all these bits set
constexpr u32 text_display_ms = 10000;
constexpr u32 chat_line_kind = 4;
constexpr char hidden_marker = 0x07;     // a line ending in two of these is not shown in replays
constexpr std::size_t shown_line_max = 255;  // the longest line the plugin hands the game to show

void reset_match_state() {
  std::memset(match.fp_selection, 0, sizeof match.fp_selection);
  match.fp_selection_count = 0;
  match.fp_player = -1;
  match.fp_data_present = 0;
  match.observer_mode_on = 0;
  match.warning_count = 0;
}

void start_replay(const char* path) {
  rwt_load(path);
  for (u32 slot = 0; slot < 8; ++slot) {
    u32 id = game::player_record::id.get(game::replay_player_table.entry(slot));
    // Ids of 8 and more have no entry in the table (and no player).
    if (id < sizeof match.player_slot_by_id) match.player_slot_by_id[id] = static_cast<u8>(slot);
  }
  match_flag_set(match.is_live_game, 0);
  match_flag_set(match.is_replay, 1);
  match.replay_control_ptr = game::replay_control.get();
}

void start_live_game() {
  match_flag_set(match.is_live_game, 1);
  match_flag_set(match.is_replay, 0);
  char banner[256];
  format_text(banner, sizeof banner, "Replay saved by %s with Velkor 1.0.0.0", local_player_name());
  text_store_add(1, banner);
  match.local_slot = game::local_player_id.get();
  if (fprecord != 0) {
    char header[16];
    format_text(header, sizeof header, "^%u|", match.local_slot);
    text_store_add(1, header);
  }
  wgtour_game_start();
  match.replay_control_ptr = game::replay_control.get();
}

// A replay's entries due at this frame tick: every first-person record due goes to the first-
// person view (each header as it comes, the newest position only), and at most one text line to
// the game's chat area for 10 seconds, so that lines of one frame show on consecutive ticks.
void play_due_entries() {
  const char* position = nullptr;
  auto take_records = [&position] {
    while (const char* record = text_store_next_due_record(match.current_frame)) {
      if (record[0] == '~')
        position = record;
      else
        fp_header_read(record);
    }
  };
  take_records();
  const char* line = text_store_next_due(match.current_frame);  // a text line: records were taken
  if (line != nullptr && line[0] != '\0' && rwtplay != 0) {
    char shown[shown_line_max + 1];
    copy_text(shown, sizeof shown, line);  // a replay file's line may be longer than the game shows
    game_chat_line(shown, plat::tick_count() + text_display_ms, chat_line_kind, 0);
  }
  take_records();  // those of this frame behind the line
  if (position != nullptr) fp_position_play(position);
}

}  // namespace

void on_game_start() {
  lobby_names_strip();
  held_memory_log();
  text_store_reset();
  chat_print(PRINT_LOG, "Match Started");
  game_start_routine();
  reset_match_state();
  observer_sites_write(false);
  patch_bytes(game::game_start_nop_site.address, two_nops, sizeof two_nops);
  if (hack_scan()) stop_game("a known hack program is loaded in the game");
  std::memset(match.enemy_select_count, 0, sizeof match.enemy_select_count);
  std::memset(match.action_count, 0, sizeof match.action_count);
  integrity_baseline();
  if (const char* path = current_replay_path())
    start_replay(path);
  else
    start_live_game();
}

void on_frame() {
  game_frame_routine();
  if (!in_game()) return;
  chat_queue_drain();
  match.current_frame = game::game_frame_count.get();
  if (match.is_replay != 0) {
    if (fpemul != 0) fp_emulation_tick();
    play_due_entries();
  }
  if (match.is_live_game != 0) {
    if ((match.current_frame & memory_check_mask) == memory_check_mask) memory_integrity_check();
    if ((match.current_frame & hack_scan_mask) == hack_scan_mask && hack_scan())
      stop_game("a known hack program is loaded in the game");
  }
  apm_text_update();
  observer_switch();
  code_integrity_check();
  if (match.is_live_game != 0 && fprecord != 0) fp_record_position();
}

bool on_chat_line(const char* text, u32, u32, u32) {
  if (text == nullptr) return true;
  u32 frame = game::game_frame_count.get();
  if (match.is_live_game != 0 && frame != 0 && rwtrecord != 0) text_store_add(frame, text);
  if (match.is_replay != 0) {
    std::size_t length = std::strlen(text);
    if (length >= 4 && text[length - 1] == hidden_marker && text[length - 2] == hidden_marker) return false;
  }
  return true;
}

void chat_format_fix(u32 record) {
  u32 text = game::chat_format_record::text.get(record);
  bool d_before_text = text != 0 && game_load<u8>(text - 1) == 'd';
  game::chat_format_record::kind.set(record, d_before_text ? 10 : 8);
}
