/*
 * Turns observer mode on and off, builds the overlay's APM text each frame, and does the work
 * behind the observer hooks. observer_switch decides every 230 frames of a live game whether the
 * local slot looks like an observer. It rewrites the observer sites and keeps the result in
 * match.observer_mode_on, which the APM text, selection storing and status panel then read.
 * status_begin and status_end must bracket the status panel.
 */
#include "game/observer.h"

#include <cstring>

#include "core/game_access.h"
#include "core/game_calls.h"
#include "core/game_map.h"
#include "core/overlay.h"
#include "core/patch_engine.h"
#include "core/print.h"
#include "core/text.h"
#include "platform/platform.h"
#include "state/match_state.h"
#include "state/settings.h"

namespace {

constexpr u32 switch_period = 230;   // frames between two observer decisions
constexpr u32 frames_per_second = 23;
constexpr char text_colour = 0x12;
// A single saved value, so status_begin and status_end must not nest.
u32 saved_active_player = 0;

// A slot counts as an observer while counter A is at most 50, counter C is 0 and counter B at most
// 1.
bool looks_like_observer(u32 slot) {
  if (slot >= 8) return false;
  return game_load<u32>(game::player_counter_a.entry(slot)) <= 50 && game_load<u32>(game::player_counter_c.entry(slot)) == 0 &&
         game_load<u32>(game::player_counter_b.entry(slot)) <= 1;
}

// The owner of the unit in focus, or -1 when there is none (or it is no player's).
i32 focus_owner(u32 below) {
  u32 unit = game::focus_unit.get();
  if (!in_game() || unit == 0) return -1;
  u32 owner = game::unit_record::owner.get(unit);
  return owner < below ? static_cast<i32>(owner) : -1;
}

i32 apm_of(u32 slot) {
  // Actions times 60 over whole elapsed seconds. At frame 2300 (100 seconds), 500 actions give
  // 300. Before frame 23 the elapsed time is held at 1, so there is no division by zero.
  u32 elapsed = match.current_frame / frames_per_second;
  if (elapsed == 0) elapsed = 1;
  return static_cast<i32>(match.action_count[slot] * 60 / elapsed);
}

void no_data_text() { format_text(overlay_text, overlay_text_size, "%c No data aviable    ", text_colour); }

}  // namespace

void observer_sites_write(bool observer) {
  for (const game::ObserverSite& site : game::observer_sites)
    patch_bytes(site.address, observer ? site.observer_bytes : site.game_bytes, site.length);
}

i32 local_player_slot_by_name() {
  if (!in_game()) return -1;
  const char* name = local_player_name();
  for (u32 slot = 0; slot < 8; ++slot)
    if (equal_nocase(game_chars(game::player_name_table.entry(slot)), name)) return static_cast<i32>(slot);
  return -1;
}

void apm_text_update() {
  if (match.is_live_game != 0 && match.observer_mode_on == 0) {
    i32 slot = local_player_slot_by_name();
    if (slot < 0) return no_data_text();
    format_text(overlay_text, overlay_text_size, "%cAPM: %i    ", text_colour, apm_of(static_cast<u32>(slot)));
    return;
  }
  i32 slot = focus_owner(8);
  if (slot < 0) return no_data_text();
  format_text(overlay_text, overlay_text_size, "%c%s    \n%cAPM: %i    ", text_colour,
              game_chars(game::player_name_table.entry(static_cast<u32>(slot))), text_colour,
              apm_of(static_cast<u32>(slot)));
}

void observer_switch() {
  // Frames 0 and 230 pass the modulo test but fail the > test, so the earliest switch-on is at
  // frame 460.
  if (match.is_live_game == 0 || match.current_frame % switch_period != 0) return;
  bool observer = obsmode != 0 && match.current_frame > switch_period && looks_like_observer(match.local_slot);
  if (observer && match.observer_mode_on == 0) {
    observer_sites_write(true);
    match.observer_mode_on = 1;
    chat_print(PRINT_INFO, "Observer mode enabled.");
  } else if (!observer && match.observer_mode_on != 0) {
    observer_sites_write(false);
    match.observer_mode_on = 0;
  }
}

bool selection_refresh(u32 slot) {
  if (slot >= 8) return false;
  game_selection_update(slot);
  return true;
}

void selection_store(u32 unit, u32 slot, u32 index) {
  // Each slot's entry holds 12 four-byte units; index 5 is written 20 bytes past the entry.
  if (slot < 8 && index < 12) game_store<u32>(game::player_selection_table.entry(slot) + 4 * index, unit);
  game_selection_update(slot);
  if (match.is_replay != 0 || match.observer_mode_on != 0) game_selection_circle_call(unit, slot);
}

void selection_circle(u32 unit, u32 colour_index) {
  u32 sprite = game::unit_record::sprite.get(unit);
  u32 owner = game::unit_record::owner.get(unit);
  // The game's colour table has a byte per player colour; edi is only ever a slot, and the
  // mask keeps a stray value inside the table.
  u8 colour = game_load<u8>(game::selection_circle_colors.entry(colour_index & 0xFF));
  game_draw_selection_circle(sprite, owner, colour);
}

u32 draw_player_value(u32 arg1, u32 arg2, u32 arg3) {
  u32 c = arg3 & 0xFF;
  // Selectors 0 to 2 read the game's table; any other low byte is repeated into three bytes, so 5
  // becomes 0x050505.
  u32 value = c <= 2 ? game_load<u32>(game::drawing_values.entry(c)) : (c | c << 8 | c << 16);
  // Both values are saved and put back so the override lasts for this one drawing call.
  u32 saved_a = game::drawing_value_a.get();
  u32 saved_b = game::drawing_value_b.get();
  game::drawing_value_a.set(value);
  game::drawing_value_b.set(value);
  u32 result = game_draw_with_value(arg1, arg2, 0);
  game::drawing_value_a.set(saved_a);
  game::drawing_value_b.set(saved_b);
  return result;
}

u32 view_mode() {
  switch (game::observer_view_mode.get()) {
    case 2: return 4;
    case 3: return 3;
    default: return 2;
  }
}

void status_begin() {
  // Saved even when nothing changes, so status_end restores this call's value.
  saved_active_player = game::active_player_id.get();
  if (match.is_live_game == 0 || match.observer_mode_on == 0) return;
  i32 owner = focus_owner(9);  // owners up to 8 count here
  game::active_player_id.set(owner >= 0 ? static_cast<u32>(owner) : match.local_slot);
}

void status_end() { game::active_player_id.set(saved_active_player); }
