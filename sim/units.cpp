// Units, player counters and selections of the stand-in game.
#include <map>
#include <string>

#include "core/game_map.h"
#include "sim/image.h"
#include "sim/routines.h"
#include "sim/world.h"

namespace sim {

namespace {

// Record sizes are kept exactly as given; add_unit writes only the fields at the offsets below.
constexpr u32 unit_record_size = 0x50;
constexpr u32 sprite_record_size = 0x10;
// Filled by add_unit and emptied by units_reset; a unit id listed here keeps its records when it
// is added again.
std::map<u32, u32> units;  // unit id -> unit record
u32 unit_name_text = 0;

void show_selection(const RoutineCall& call) {
  u32 slot = game::selection_player_id.get();
  // The group comes from the first stack argument when one was passed, otherwise from EAX.
  u32 group = call.args.empty() ? call.eax : call.args[0];
  std::string line = "selection " + std::to_string(slot) + " group " + std::to_string(group) + ":";
  bool any = false;
  if (slot < 8 && group < 18) {
    // Each slot's entry holds groups of 48 bytes, that is 12 four-byte unit ids, so group 2 starts
    // 96 bytes in.
    u32 entries = game::hotkey_group_table.entry(slot) + group * 48;
    for (u32 i = 0; i < 12; ++i) {
      i32 id = game_load<i32>(entries + 4 * i);
      // Zero ids are empty places and are skipped; an empty group, or a slot or group out of
      // range, prints "none".
      if (id != 0) {
        line += " " + std::to_string(id);
        any = true;
      }
    }
  }
  say(any ? line : line + " none");
}

}  // namespace

void units_reset() {
  units.clear();
  unit_name_text = heap_alloc(16);
  game_write_text(unit_name_text, "Marine");
  routine_behaviour(RoutineId::unit_from_id, [](RoutineCall& call) {
    // Only the low 16 bits of ECX are looked up, so ECX 0x10005 finds unit 5; an unknown id yields
    // 0.
    auto found = units.find(call.ecx & 0xFFFF);
    call.eax = found != units.end() ? found->second : 0;
  });
  // Every non-null unit gets the same name text; a null unit gets 0.
  routine_behaviour(RoutineId::unit_name, [](RoutineCall& call) { call.eax = call.ecx != 0 ? unit_name_text : 0; });
  routine_behaviour(RoutineId::recall_group, show_selection);
  routine_behaviour(RoutineId::order_marker, [](RoutineCall& call) {
    say("marker " + std::to_string(call.ecx) + " " + std::to_string(call.eax));
  });
}

void add_unit(u32 id, u32 owner, u32 x, u32 y, u8 visible_to) {
  // A unit of the same id (the next game's) takes the old one's records.
  auto known = units.find(id);
  u32 unit = known != units.end() ? known->second : heap_alloc(unit_record_size);
  // A reused unit keeps its sprite, read back from offset 12, where the line below stores it.
  u32 sprite = known != units.end() ? game_load<u32>(unit + 12) : heap_alloc(sprite_record_size);
  game_write_value(sprite + 12, visible_to);
  game_write_value(unit + 9, u16{1});
  game_write_value(unit + 12, sprite);
  game_write_value(unit + 0x28, static_cast<u16>(x));
  game_write_value(unit + 0x2A, static_cast<u16>(y));
  game_write_value(unit + 0x4C, static_cast<u8>(owner));
  units[id] = unit;
}

bool focus_unit(u32 id) {
  if (id == 0) {
    // Id 0 clears the focus and always succeeds; an unknown id leaves the focus as it was and
    // returns false.
    game_write_value(game::focus_unit.address, u32{0});
    return true;
  }
  auto found = units.find(id);
  if (found == units.end()) return false;
  game_write_value(game::focus_unit.address, found->second);
  return true;
}

void set_counters(u32 slot, u32 a, u32 b, u32 c) {
  game_write_value(game::player_counter_a.entry(slot), a);
  game_write_value(game::player_counter_b.entry(slot), b);
  game_write_value(game::player_counter_c.entry(slot), c);
}

}  // namespace sim
