#include "sim/lobby.h"

#include "core/game_map.h"
#include "sim/image.h"
#include "sim/routines.h"
#include "sim/world.h"

namespace sim {

namespace {

bool shown = false;

std::string slot_name(u32 slot) {
  return text_at(game::replay_player_table.entry(slot) + game::player_record::name);
}

}  // namespace

void lobby_reset() {
  shown = false;
  routine_behaviour(RoutineId::lobby_print, [](RoutineCall& call) { say("lobby " + visible(text_at(call.eax))); });
  // The game empties the slot a player left: no id, no name.
  routine_behaviour(RoutineId::lobby_slot_left, [](RoutineCall& call) {
    // Only the low byte of eax carries the slot; slots past the table are ignored.
    u32 slot = call.eax & 0xFF;
    if (slot < game::replay_player_table.count) write_player(slot, game::player_record::empty_id, "");
  });
}

void lobby_show(bool on) {
  shown = on;
  // The game state is cleared only when showing; hiding leaves it as it was.
  if (on) game_write_value(game::game_state.address, u32{0});
  game_write_value(game::lobby_gate_a.address, u8{0});
  game_write_value(game::lobby_gate_b.address, u8{on ? u8{1} : u8{0}});
  if (on) lobby_reset_routine('a');
}

bool lobby_shown() { return shown; }

void lobby_frame() { call_routine(game::game_lobby_update.address, {}, {}, 0, "lobby update"); }

void lobby_reset_routine(char which) {
  u32 address = which == 'a' ? game::game_lobby_reset_a.address : game::game_lobby_reset_b.address;
  call_routine(address, {}, {}, 0, "lobby reset");
}

void lobby_player(u32 slot, const std::string& name) {
  // Leaves one byte of the record after the name for the terminating zero that game_write_text
  // adds.
  constexpr u32 name_room = game::replay_player_table.stride - game::player_record::name - 1;
  write_player(slot, slot, name.substr(0, name_room));
}

void lobby_label(u32 index, const std::string& name) {
  // Capped at stride minus one, so the terminating zero stays inside the label's entry.
  game_write_text(game::lobby_slot_labels.entry(index), name.substr(0, game::lobby_slot_labels.stride - 1));
}

void lobby_leave(u32 slot) { call_routine(game::game_lobby_slot_left.address, {{EAX, slot}}, {}, 0, "slot left"); }

void show_lobby() {
  for (u32 slot = 0; slot < game::replay_player_table.count; ++slot) {
    std::string name = slot_name(slot);
    // Slots emptied by slot-left have an empty name and print nothing.
    if (!name.empty()) say("lobby-name " + std::to_string(slot) + " " + visible(name));
  }
  for (u32 index = 0; index < lobby_label_count; ++index) {
    std::string label = text_at(game::lobby_slot_labels.entry(index));
    if (!label.empty()) say("lobby-label " + std::to_string(index) + " " + visible(label));
  }
}

}  // namespace sim
