/*
 * Follows one replay player in first person. Commands of the followed slot (match.fp_player) keep
 * a 12-entry copy of that player's selection in match, and show_fp_selection puts it on screen
 * through one of the player's hotkey groups. F12, polled each frame by fp_emulation_tick, or a
 * call to fpnext steps through the slots in use. While recording, fp_record_position adds
 * "~x|y|view_x|view_y|" lines to the text store at the current frame; fp_position_play reads such
 * a line back to move the cursor and the view. fp_header_read picks the followed slot once from a
 * header record. Once fp_data_present is set, the recorded positions drive the view, and commands
 * no longer center it.
 */
#include "game/first_person.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <cstdlib>
#include <cstring>

#include "core/game_access.h"
#include "core/game_calls.h"
#include "core/game_map.h"
#include "core/game_window.h"
#include "core/print.h"
#include "core/text.h"
#include "game/command_opcodes.h"
#include "game/view.h"
#include "platform/platform.h"
#include "replay/text_store.h"
#include "state/match_state.h"
#include "state/settings.h"

// Flips on each show_fp_selection call, so the selection goes alternately through hotkey group 2
// and group 1.
u32 fp_group_toggle = 0;

namespace {

constexpr u32 selection_size = 12;
constexpr u32 group_size = 12 * 4;  // 12 u32 unit entries
constexpr u32 key_f12 = 0x7B;
constexpr u32 emulation_warning_frame = 46;
constexpr u16 key_down_bit = 0x8000;
// Replayed cursor positions are clamped to 3..637 across and 3..477 down, in client coordinates.
constexpr i32 pointer_min = 3, pointer_max_x = 637, pointer_max_y = 477;

bool f12_was_down = false;  // at the previous frame (the game's thread only)

// Decimal numbers separated by '|'; text that is no number reads as 0, a number beyond 32 bits
// as the nearest 32-bit one.
void read_numbers(const char* text, i32* numbers, u32 count) {
  for (u32 i = 0; i < count; ++i) {
    long long number = std::strtoll(text, nullptr, 10);
    // strtoll saturates at the 64-bit limits, and the result is then clamped into the i32 range.
    numbers[i] = static_cast<i32>(number < INT32_MIN ? INT32_MIN : number > INT32_MAX ? INT32_MAX : number);
    const char* bar = std::strchr(text, '|');
    if (bar == nullptr) {
      // Every requested slot ends up set. For "12|-5|abc" with count 4, the numbers are 12, -5, 0
      // (no digits), and 0 (no bar after "abc").
      for (++i; i < count; ++i) numbers[i] = 0;
      return;
    }
    text = bar + 1;
  }
}

i32 clamp(i32 value, i32 low, i32 high) { return value < low ? low : value > high ? high : value; }

u16 command_u16(u32 command, u32 offset) { return game_load<u16>(command + offset); }

const char* player_table_name(i32 slot) {
  return game_chars(game::replay_player_table.entry(static_cast<u32>(slot)) + game::player_record::name);
}

bool slot_in_use(u32 slot) {
  return game::player_record::id.get(game::replay_player_table.entry(slot)) != game::player_record::empty_id;
}

void report_followed_player() {
  // -1, or any value outside 0..7, means no one is followed.
  if (match.fp_player < 0 || match.fp_player > 7)
    chat_print(PRINT_INFO, "Not observing anyone, to toggle, press F12 key");
  else
    chat_print(PRINT_INFO, "Observing player %s, to toggle, press F12 key", player_table_name(match.fp_player));
}

void select_units(u32 command) {
  u32 n = game_load<u8>(command + 1);
  u32 kept = std::min(n, selection_size);
  // At most 12 ids are kept and the rest are zeroed, yet the count keeps the full n: with n=15, 12
  // ids are kept and the count is 15.
  for (u32 i = 0; i < selection_size; ++i) match.fp_selection[i] = i < kept ? static_cast<i16>(command_u16(command, 2 + 2 * i)) : 0;
  match.fp_selection_count = static_cast<i16>(n);
}

void add_units(u32 command) {
  u32 n = game_load<u8>(command + 1);
  // Ids are appended only while the count is 0..11, and entries after them are zeroed. Example:
  // with a count of 10 and n=5, entries 10 and 11 take the first two ids and the count becomes 15,
  // so later adds copy nothing.
  if (match.fp_selection_count >= 0 && static_cast<u32>(match.fp_selection_count) < selection_size) {
    u32 at = static_cast<u32>(match.fp_selection_count);
    for (u32 i = at; i < selection_size; ++i)
      match.fp_selection[i] = i - at < n ? static_cast<i16>(command_u16(command, 2 + 2 * (i - at))) : 0;
  }
  match.fp_selection_count = static_cast<i16>(match.fp_selection_count + static_cast<i16>(n));
}

void remove_units(u32 command) {
  u32 n = game_load<u8>(command + 1);
  for (u32 k = 0; k < n; ++k) {
    u16 id = command_u16(command, 2 + 2 * k);
    for (i16& unit : match.fp_selection)
      if (static_cast<u16>(unit) == id) unit = 0;
  }
  // The emptied entries move behind the kept ones.
  std::sort(std::begin(match.fp_selection), std::end(match.fp_selection), [](i16 a, i16 b) { return a > b; });
  // The count drops by n even when some ids were not in the copy.
  match.fp_selection_count = static_cast<i16>(match.fp_selection_count - static_cast<i16>(n));
}

}  // namespace

// Positions are recorded in the game window's client coordinates, so that they stay right for
// a game in a window or on another monitor; in full screen on the first monitor they are the
// screen's, as in every replay recorded before.
void fp_record_position() {
  char line[512];
  i32 x = 0, y = 0, ignored = 0;
  plat::cursor_get(&x, &ignored);
  plat::cursor_get(&ignored, &y);
  if (game_window != nullptr) plat::screen_to_client(game_window, &x, &y);
  // The leading '~' is what the readers skip with record + 1.
  format_text(line, sizeof line, "~%d|%d|%d|%d|", x, y, static_cast<i32>(game::screen_x.get()),
              static_cast<i32>(game::screen_y.get()));
  text_store_add(game::game_frame_count.get(), line);
}

void fp_position_play(const char* record) {
  // The cursor is moved only while the game window is in the foreground and visible.
  if (fpplay == 0 || game_window == nullptr) return;
  if (plat::foreground_window() != game_window || !plat::window_visible(game_window)) return;
  i32 numbers[4];
  read_numbers(record + 1, numbers, 4);
  i32 x = clamp(numbers[0], pointer_min, pointer_max_x), y = clamp(numbers[1], pointer_min, pointer_max_y);
  plat::client_to_screen(game_window, &x, &y);
  plat::cursor_set(x, y);
  // The view coordinates are used as read, without clamping.
  move_view_to(numbers[2], numbers[3]);
}

void fp_header_read(const char* record) {
  chat_print(PRINT_LOG, "Line is: %s", record);
  i32 slot = 0;
  read_numbers(record + 1, &slot, 1);
  // The recorder writes its slot; anything else in a (damaged or forged) file follows nobody.
  if (match.fp_player != -1 || slot < 0 || slot > 7) return;
  // From here on, select and order commands of the followed player stop centering the view.
  match.fp_player = slot;
  match.fp_data_present = 1;
  if (fpplay != 0)
    chat_print(PRINT_INFO, "First Person replay detected.");
  else
    chat_print(PRINT_INFO, "First Person replay detected. To turn fp view on, type \\fpplay on");
}

void fp_emulation_tick() {
  // The warning is given once after frame 46; fpnext clears the flag when it picks a slot and sets
  // it when it drops to no one.
  if (match.current_frame > emulation_warning_frame && match.fp_player == -1 && match.fpemul_warned == 0) {
    match.fpemul_warned = 1;
    chat_print(PRINT_INFO, "fpemul is on, but you are not observing anybody, to toggle, press F12 key");
  }
  // A press is the key down now and not at the previous frame (held down, it steps once).
  bool down = (static_cast<u16>(plat::async_key_state(key_f12)) & key_down_bit) != 0;
  bool pressed = down && !f12_was_down;
  f12_was_down = down;
  if (pressed) fpnext();
}

void fpnext() {
  if (!in_game() || match.is_replay == 0) {
    chat_print(PRINT_INFO, "note: you are not in a replay");
    return;
  }
  // The scan starts after the current slot and stops on reaching it again. From 5 it tries 6 and
  // 7, then reaches 8 and follows no one; from -1 it tries 0..7; from 7 it tries 0..6 and, finding
  // none in use, stays on 7.
  for (i32 slot = (match.fp_player + 1) & 7; slot != match.fp_player; ++slot) {
    if (slot == 8) {
      match.fp_player = -1;
      match.fpemul_warned = 1;
      chat_print(PRINT_INFO, "Not observing anyone, to toggle, press F12 key");
      return;
    }
    if (slot_in_use(static_cast<u32>(slot))) {
      match.fp_player = slot;
      match.fpemul_warned = 0;
      break;
    }
  }
  report_followed_player();
}

void fp_replay_command(u32 command, u32 slot) {
  // Commands with an unknown player arrive as slot 8, which never equals fp_player.
  if (static_cast<i32>(slot) != match.fp_player) return;
  switch (game_load<u8>(command)) {
    case CMD_SELECT: {
      select_units(command);
      show_fp_selection(slot);
      if (match.fp_data_present != 0) break;
      u32 unit = game_unit_from_id(static_cast<u16>(match.fp_selection[0]));
      if (unit != 0) center_view_on_unit(unit);
      break;
    }
    case CMD_ADD:
      add_units(command);
      show_fp_selection(slot);
      break;
    case CMD_REMOVE:
      remove_units(command);
      show_fp_selection(slot);
      break;
    case CMD_MOVE:
    case CMD_TARGET: {
      u16 x = command_u16(command, 1);
      u16 y = command_u16(command, 3);
      // The order marker is always shown; the view follows the point only when no recorded
      // positions exist.
      game_order_marker(x, y);
      if (match.fp_data_present == 0) center_view_on_point(x, y);
      break;
    }
    default:
      break;
  }
}

void show_fp_selection(u32 slot) {
  if (slot >= 8) return;
  u32 group = fp_group_toggle == 0 ? 2 : 1;
  u32 entries = game::hotkey_group_table.entry(slot) + group * group_size;
  u8 saved[group_size];
  std::memcpy(saved, game_bytes(entries), group_size);
  // The group's 48 bytes are saved, filled with the selection as 12 i32 entries, and recalled as
  // the followed slot. The selecting player id and the bytes are then restored, so the slot's own
  // hotkey group is left as it was.
  for (u32 i = 0; i < selection_size; ++i) game_store<i32>(entries + 4 * i, match.fp_selection[i]);
  u32 saved_player = game::selection_player_id.get();
  game::selection_player_id.set(slot);
  game_recall_group(group);
  game::selection_player_id.set(saved_player);
  std::memcpy(game_bytes(entries), saved, group_size);
  fp_group_toggle ^= 1;
}
