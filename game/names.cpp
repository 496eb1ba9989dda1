/*
 * Gives printable player and unit names from the game, with fixed placeholders for slots out of
 * range, empty names and nameless units.
 */
#include "game/names.h"

#include "core/game_calls.h"
#include "core/game_map.h"

const char* player_name_or_unknown(u8 slot) {
  if (slot < game::player_name_table.count) {
    const char* name = game_chars(game::player_name_table.entry(slot));
    if (name[0] != '\0') return name;
  }
  return "(unknow player)";
}

const char* unit_name_or_unknown(u32 unit) {
  u32 name = game_unit_name(unit);
  return name != 0 ? game_chars(name) : "(unknow unit)";
}
