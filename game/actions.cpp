#include "game/actions.h"

#include "core/game_calls.h"
#include "core/game_map.h"
#include "game/action_analysis.h"
#include "game/command_opcodes.h"
#include "game/first_person.h"
#include "state/match_state.h"
#include "state/settings.h"

namespace {

constexpr u32 read_failed = 0xFFFFFFFF;
constexpr u32 player_slots = 8;

// The bytes of the commands the game read while the block reader ran (its running value).
u32 block_running_value = 0;

// The frame of the next block, behind the reader's state; read_failed when it is unknown.
u32 next_block_frame() {
  if (match.replay_control_ptr == 0) return read_failed;
  u32 frame_pointer = game::replay_control_record::next_block_frame.get(match.replay_control_ptr);
  return frame_pointer != 0 ? game_load<u32>(frame_pointer) : read_failed;
}

// The live hooks analyse every player's command as the game executes it.
bool analysing_live() { return bwac != 0 && match.is_live_game != 0; }

}  // namespace

void on_select_command(u32 command) {
  if (analysing_live()) select_analysis(command, game::command_player.get());
}

void on_order_command(u32 command) {
  if (analysing_live()) order_analysis(command, game::command_player.get());
}

void on_target_command(u32 command) {
  if (analysing_live()) order_analysis(command, game::command_player.get());
}

// Reads the blocks of one frame as one: the game's reader is called again while the next
// block belongs to the frame just read.
u32 on_replay_block(u32 size_out, u32 arg2, u32 arg3, u32 arg4) {
  match.replay_command_frame = next_block_frame();
  block_running_value = arg3;
  u32 bytes_read = 0;
  u32 result = 0;
  u32 block_size = 0;
  do {
    result = game_replay_block_routine(size_out, arg2 + bytes_read, block_running_value, arg4 + 4 * bytes_read);
    block_size = size_out != 0 ? game_load<u32>(size_out) : 0;
    bytes_read += block_size;
    if (result == read_failed) return result;
  } while (block_size != 0 && result == next_block_frame());  // an empty block ends the frame too
  if (size_out != 0) game_store<u32>(size_out, bytes_read);
  return result;
}

void on_replay_command(u32 command) {
  u32 length = game_command_length(command);
  u32 id = game_load<u8>(command - 1);  // the player id stored before the opcode
  u32 slot = id < player_slots ? match.player_slot_by_id[id] : player_slots;
  if (slot < player_slots) ++match.action_count[slot];
  u8 opcode = game_load<u8>(command);
  if (bwac != 0) {
    if (opcode == CMD_SELECT) select_analysis(command, static_cast<u8>(slot));
    else if (opcode == CMD_MOVE || opcode == CMD_TARGET) order_analysis(command, static_cast<u8>(slot));
  }
  if ((fpemul != 0 || fpplay != 0) && match.is_replay != 0) {
    switch (opcode) {
      case CMD_SELECT:
      case CMD_ADD:
      case CMD_REMOVE:
      case CMD_MOVE:
      case CMD_TARGET:
        fp_replay_command(command, slot);
        break;
      default:
        break;
    }
  }
  block_running_value += length;
}
