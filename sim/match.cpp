// Games and replays of the stand-in: the screen drawn each frame, replays saved and watched,
// the end of a game.
#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

#include "core/game_map.h"
#include "platform/folders.h"
#include "platform/platform.h"

#include "sim/image.h"
#include "sim/lock.h"
#include "sim/replay_file.h"
#include "sim/routines.h"
#include "sim/world.h"

namespace sim {

namespace {

struct Draw {
  i32 x, y;
  std::string text;
};

Mutex screen_mutex;
std::vector<Draw> frame_draws;
std::vector<Draw> last_frame_draws;
ReplayFile watched;
bool watching = false;

// The commands of the game being played (saved with its replay) and the game's recording block
// (+0x0C bytes in the block, +0x18 its frame).
std::vector<ReplayCommand> recorded;
u32 recording_block = 0;
// The commands the game holds in its memory, with their lengths (the game's length routine).
std::map<u32, u32> command_lengths;
// A replay being watched: the next of its command blocks (one command each), and the reader's
// state whose +0x1C points to the frame of that block.
std::size_t next_block = 0;
u32 reader_state = 0;
constexpr u32 no_more_blocks = 0xFFFFFFFF;

// Commands in the game's memory are read while the game hands them on, never later: a few
// places taken in turn serve a whole evening.
constexpr u32 command_places = 8;
constexpr u32 command_place_size = 0x104;  // the player byte, then a command of a block (at most 255 bytes)
u32 command_place[command_places] = {};
u32 next_command_place = 0;
u32 size_out = 0;  // where the game's replay block routine writes a block's size

// Puts a player's command into the game's memory: the player byte, then the command.
u32 place_command(u32 player, const std::vector<u8>& bytes) {
  u32 at = command_place[next_command_place++ % command_places];
  u32 size = std::min(static_cast<u32>(bytes.size()), command_place_size - 1);
  game_write_value(at, static_cast<u8>(player));
  game_write(at + 1, bytes.data(), size);
  command_lengths[at + 1] = size;
  return at + 1;
}

void set_next_block_frame() {
  u32 frame = next_block < watched.commands.size() ? watched.commands[next_block].frame : no_more_blocks;
  game_write_value(game_load<u32>(reader_state + 0x1C), frame);
}

ReplayFile replay_of_this_game() {
  ReplayFile replay;
  replay.frames = frame_now();
  replay.saved_by_slot = game::local_player_id.get();
  replay.commands = recorded;
  for (u32 slot = 0; slot < 8; ++slot) {
    u32 entry = game::replay_player_table.entry(slot);
    replay.players[slot].id = game::player_record::id.get(entry);
    replay.players[slot].name = text_at(entry + game::player_record::name);
  }
  return replay;
}

// The game writes its replay: maps\replays\<name>.rep in the game folder (through the system's
// file functions, as the game's own writes, which Windows may virtualize).
u32 write_replay_file() {
  std::string name = text_at(game::replay_name_buffer.address);
  std::string path = game_path("maps/replays/" + name + ".rep");
  plat::folder_create(game_path("maps").c_str());
  plat::folder_create(game_path("maps/replays").c_str());
  return replay_write(path, replay_of_this_game()) ? 1 : 0;
}

}  // namespace

void screen_reset() {
  std::lock_guard lock(screen_mutex);
  frame_draws.clear();
  last_frame_draws.clear();
  routine_behaviour(RoutineId::draw_text, [](RoutineCall& call) {
    std::lock_guard inner(screen_mutex);
    frame_draws.push_back({static_cast<i32>(call.esi), static_cast<i32>(call.args.at(0)), text_at(call.eax)});
  });
}

void screen_draw_frame() {
  {
    std::lock_guard lock(screen_mutex);
    frame_draws.clear();
  }
  call_routine(game::game_overlay_text.address, {}, {}, 0, "text drawing");
  call_routine(game::game_overlay_refresh.address, {}, {}, 0, "screen refresh");
  std::lock_guard lock(screen_mutex);
  last_frame_draws = frame_draws;
}

void show_overlay() {
  std::vector<Draw> draws;
  {
    std::lock_guard lock(screen_mutex);
    draws = last_frame_draws;
  }
  for (const Draw& draw : draws)
    say("draw " + std::to_string(draw.x) + " " + std::to_string(draw.y) + " " + visible(draw.text));
}

// The game's replay reader: one block a call, its commands read at the command site.
void read_replay_block(RoutineCall& call) {
  if (next_block >= watched.commands.size()) {
    call.eax = no_more_blocks;
    return;
  }
  const ReplayCommand& block = watched.commands[next_block++];
  u32 command = place_command(block.slot, block.bytes);
  call_routine(game::replay_command_site.address, {{EAX, command}}, {}, 0, "replay command");
  if (call.args[0] != 0) game_write_value(call.args[0], static_cast<u32>(block.bytes.size() + 1));
  set_next_block_frame();
  call.eax = block.frame;
}

void match_reset() {
  watched = ReplayFile{};
  watching = false;
  recorded.clear();
  command_lengths.clear();
  next_block = 0;
  for (u32& place : command_place) place = heap_alloc(command_place_size);
  size_out = heap_alloc(4);
  recording_block = heap_alloc(0x20);
  reader_state = heap_alloc(0x20);
  game_write_value(reader_state + 0x1C, heap_alloc(4));
  routine_behaviour(RoutineId::replay_saved, [](RoutineCall& call) { call.eax = write_replay_file(); });
  routine_behaviour(RoutineId::save_replay, [](RoutineCall& call) { call.eax = write_replay_file(); });
  routine_behaviour(RoutineId::replay_block, read_replay_block);
  routine_behaviour(RoutineId::command_length, [](RoutineCall& call) {
    auto found = command_lengths.find(call.edx);
    call.eax = found != command_lengths.end() ? found->second : 1;
  });
}

void save_replay(const std::string& name) {
  std::string buffer = name.substr(0, game::replay_name_buffer.size - 1);
  game_write_text(game::replay_name_buffer.address, buffer);
  call_routine(game::game_replay_saved.address, {}, {}, 0, "replay save");
}

bool start_replay(const std::string& path) {
  std::string full = game_path(path);
  ReplayFile replay;
  if (!replay_read(full, &replay) || full.size() >= game::replay_file_path.size) {
    say("replay " + path + ": not a whole replay");
    return false;
  }
  watched = replay;
  watching = true;
  next_block = 0;
  recorded.clear();
  game_write_value(game::replay_control.address, reader_state);
  set_next_block_frame();
  for (u32 slot = 0; slot < 8; ++slot) write_player(slot, replay.players[slot].id, replay.players[slot].name);
  game_write_text(game::replay_file_path.address, full);
  game_write_value(game::game_frame_count.address, u32{0});
  game_write_value(game::game_state.address, u32{3});
  call_routine(game::game_start.address, {}, {}, 0, "replay start");
  return true;
}

void replay_frame_commands() {
  if (!watching) return;
  while (next_block < watched.commands.size() && watched.commands[next_block].frame <= frame_now()) {
    std::size_t before = next_block;
    call_routine(game::game_replay_block.address, {}, {size_out, 0, 0, 0}, 16, "replay block");
    if (next_block == before) break;
  }
}

void live_game_begins() {
  watching = false;
  recorded.clear();
  game_write_value(game::replay_control.address, reader_state);
}

void issue_command(u32 slot, const std::vector<u8>& bytes) {
  if (!in_game_screen() || watching) {
    say("sim: commands come from the replay file while a replay is watched, and need a game");
    return;
  }
  u32 command = place_command(slot, bytes);
  game_write_value(game::command_player.address, static_cast<u8>(slot));
  switch (bytes[0]) {
    case 0x09: call_routine(game::game_select_command.address, {}, {command}, 4, "select command"); break;
    case 0x14: call_routine(game::game_order_command.address, {{EAX, command}}, {}, 0, "order command"); break;
    case 0x15: call_routine(game::game_target_command.address, {{EAX, command}}, {}, 0, "target command"); break;
    default: break;
  }
  // The game records the command into the replay's block of this frame.
  if (game_load<u32>(recording_block + 0x18) != frame_now()) {
    game_write_value(recording_block + 0x0C, u32{0});
    game_write_value(recording_block + 0x18, frame_now());
  }
  call_routine(game::command_recorded_site.address, {{EBX, command}, {ESI, recording_block}}, {}, 0, "command recording");
  game_write_value(recording_block + 0x0C, game_load<u32>(recording_block + 0x0C) + static_cast<u32>(bytes.size() + 1));
  recorded.push_back({frame_now(), slot, bytes});
}

void end_game(bool won) {
  call_routine(game::game_end_site.address, {{ECX, won ? 1u : 0u}}, {}, 0, "game end");
  watching = false;
  recorded.clear();
  game_write_value(game::game_state.address, u32{0});
}

void leave_replay() {
  watching = false;
  game_write_value(game::game_state.address, u32{0});
}

}  // namespace sim
