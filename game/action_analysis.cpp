/*
 * Checks each select or order command against the unit it names: when the unit belongs to another
 * of the eight slots and that slot's bit in the sprite's visibility mask is clear, it prints a
 * report stamped with the replay command frame in a replay or the game frame live. In a replay
 * with the view flag set, it also pauses the game and centers on the unit. Selections of units
 * owned by another slot are counted per acting slot in match.enemy_select_count, and
 * enemy_select_report prints that count for each slot whose name is not empty.
 */
#include "game/action_analysis.h"

#include "core/game_calls.h"
#include "core/game_map.h"
#include "core/print.h"
#include "game/command_opcodes.h"
#include "game/names.h"
#include "game/view.h"
#include "state/match_state.h"

namespace {

constexpr u8 player_slots = 8;

const char* action_word(u8 opcode) {
  switch (opcode) {
    case CMD_SELECT: return "select";
    case CMD_MOVE: return "move on";
    case CMD_TARGET: return "target";
    default: return "(unknown action) on";
  }
}

// In a replay with the game's view flag set, the game stops on the action and shows the unit.
void show_in_replay(u32 unit) {
  if (game::replay_view_flag.get() == 0) return;
  if (game::replay_pause_block.get() == 0) game_replay_pause();
  center_view_on_unit(unit);
}

}  // namespace

void check_suspicious_action(u16 unit_id, u8 slot, u8 opcode) {
  u32 unit = game_unit_from_id(unit_id);
  // Ids that map to no unit, and units whose analysed word is 0, are never reported or counted.
  if (unit == 0 || game::unit_record::analysed_word.get(unit) == 0) return;
  u32 sprite = game::unit_record::sprite.get(unit);
  u8 owner = game::unit_record::owner.get(unit);
  if (sprite == 0 || slot >= player_slots || owner == slot) return;
  // The count comes before the visibility test, so selecting a visible enemy unit counts too; an
  // owner of 8 or above is not counted.
  if (opcode == CMD_SELECT && owner < player_slots) ++match.enemy_select_count[slot];
  if ((game::sprite_record::visibility.get(sprite) & (1u << slot)) != 0) return;  // it could see the unit

  u32 stamp = match.is_replay != 0 ? match.replay_command_frame : game::game_frame_count.get();
  if (match.is_replay != 0) show_in_replay(unit);
  chat_print(PRINT_INFO, "(%lu) Suspicious Action: player \"%s\" %s \"%s\" (%d) of \"%s\"",
             static_cast<unsigned long>(stamp), player_name_or_unknown(slot), action_word(opcode),
             unit_name_or_unknown(unit), static_cast<int>(unit_id), player_name_or_unknown(owner));
}

void select_analysis(u32 command, u8 slot) {
  // Byte 1 is the selection's count; only a command selecting exactly one unit is checked, with
  // its id at byte 2.
  if (game_load<u8>(command + 1) == 1) check_suspicious_action(game_load<u16>(command + 2), slot, game_load<u8>(command));
}

void order_analysis(u32 command, u8 slot) {
  u16 target = game_load<u16>(command + 5);
  // A target id of 0 is a plain move or order on ground, with no unit to check.
  if (target != 0) check_suspicious_action(target, slot, game_load<u8>(command));
}

void enemy_select_report() {
  chat_print(PRINT_INFO, "Count of enemy selections for all players (0=suspicious in long replays):");
  for (u32 slot = 0; slot < player_slots; ++slot) {
    const char* name = game_chars(game::player_name_table.entry(slot));
    if (name[0] != '\0')
      chat_print(PRINT_INFO, "%s: %lu", name, static_cast<unsigned long>(match.enemy_select_count[slot]));
  }
}
