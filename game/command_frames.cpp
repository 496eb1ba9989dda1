#include "game/command_frames.h"

#include "core/game_calls.h"
#include "core/game_map.h"
#include "core/print.h"
#include "game/actions.h"
#include "game/names.h"
#include "state/match_state.h"

namespace {

constexpr u32 player_slots = 8;
constexpr u32 no_player = 16;
constexpr u32 frame_byte_limit = 260;  // the message shows the block's room for commands, 251
constexpr u32 frame_command_limit = 30;
constexpr u32 printed_warnings = 5;
constexpr u32 multicommand_events = 50;
constexpr u32 first_pointer = 0x666;  // smaller values of ebx are plain values, not commands

// The game's recording block record (esi at the hook).
constexpr GameField<u32> block_bytes{12};
constexpr GameField<u32> block_frame{24};

// Counters of the current frame's commands; not tied to a game.
struct FrameCounters {
  u32 base;      // the block's fill when the frame's commands began
  u32 commands;  // commands recorded in the frame
  u16 bytes_by_player[player_slots];
  u16 commands_by_player[player_slots];
};
FrameCounters frame = {};
// Who the multicommanding lines name: chosen at the event that brings the count to 50.
u32 multicommand_suspect = no_player;

void restart_frame(u32 base) {
  frame = {};
  frame.base = base;
}

u32 command_size(u32 command) {
  bool pointer = command >= first_pointer && command != 0xFFFFFFFF;
  return pointer ? game_command_length(command) + 1 : 1;  // + the player byte stored with it
}

// The frame's busiest sender by commands, else by bytes, else the player of this command.
u32 suspect_of_frame(u32 player) {
  BusiestSlot busiest = busiest_slot(frame.commands_by_player);
  if (busiest.slot == no_player) busiest = busiest_slot(frame.bytes_by_player);
  if (busiest.slot == no_player && player < player_slots) busiest.slot = player;
  return busiest.slot;
}

}  // namespace

BusiestSlot busiest_slot(const u16 values[8]) {
  BusiestSlot busiest{no_player, 0};
  for (u32 slot = 0; slot < player_slots; ++slot)
    if (values[slot] > busiest.value) busiest = {slot, values[slot]};
  return busiest;
}

void on_command_recorded(u32 command, u32 block) {
  u32 player = game::command_player.get();
  u32 bytes_before = block_bytes.get(block);
  if (bytes_before == 0) restart_frame(0);
  u32 size = command_size(command);
  bool same_frame = game::game_frame_count.get() == block_frame.get(block);
  bool overflow_reported = false;
  if (same_frame) {
    u32 frame_bytes = bytes_before + size - frame.base;
    u32 before = match.warning_count;
    if (frame_bytes > frame_byte_limit && match.warning_count < printed_warnings) {
      BusiestSlot busiest = busiest_slot(frame.bytes_by_player);
      chat_print(PRINT_LOG, "Warning: replay corruption detected (size overflow, suspecting \"%s\" with %u/251)",
                 player_name_or_unknown(static_cast<u8>(busiest.slot)), busiest.value);
      ++match.warning_count;
      overflow_reported = true;
    } else if (frame.commands == frame_command_limit && match.warning_count < printed_warnings) {
      BusiestSlot busiest = busiest_slot(frame.commands_by_player);
      chat_print(PRINT_LOG, "Warning: replay corruption detected (to many commands, suspecting \"%s\" with %u/30)",
                 player_name_or_unknown(static_cast<u8>(busiest.slot)), busiest.value);
      ++match.warning_count;
    } else if (frame_bytes > frame_byte_limit || frame.commands == frame_command_limit) {
      ++match.warning_count;
    }
    if (before != multicommand_events && match.warning_count == multicommand_events)
      multicommand_suspect = suspect_of_frame(player);
  }
  if (match.warning_count == multicommand_events) {
    chat_print(PRINT_ERROR, "Suspecious actions detected: Multicommanding by \"%s\")",
               player_name_or_unknown(static_cast<u8>(multicommand_suspect)));
    chat_print(PRINT_ERROR, "If you play laggy game, please ignore this suspicion.");
  }
  if (!same_frame || overflow_reported) restart_frame(bytes_before);
  if (player < player_slots) {
    frame.bytes_by_player[player] = static_cast<u16>(frame.bytes_by_player[player] + size);
    ++frame.commands_by_player[player];
  }
  ++frame.commands;
  if (player < player_slots) ++match.action_count[player];
}
