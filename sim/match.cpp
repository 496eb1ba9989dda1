// Games and replays of the stand-in: the screen drawn each frame, replays saved and watched,
// the end of a game.
#include <filesystem>
#include <mutex>
#include <vector>

#include "core/game_map.h"
#include "sim/image.h"
#include "sim/replay_file.h"
#include "sim/routines.h"
#include "sim/world.h"

namespace sim {

namespace {

struct Draw {
  i32 x, y;
  std::string text;
};

std::mutex screen_mutex;
std::vector<Draw> frame_draws;
std::vector<Draw> last_frame_draws;
ReplayFile watched;
bool watching = false;

ReplayFile replay_of_this_game() {
  ReplayFile replay;
  replay.frames = frame_now();
  replay.saved_by_slot = game::local_player_id.get();
  for (u32 slot = 0; slot < 8; ++slot) {
    u32 entry = game::replay_player_table.entry(slot);
    replay.players[slot].id = game::player_record::id.get(entry);
    replay.players[slot].name = text_at(entry + game::player_record::name);
  }
  return replay;
}

// The game writes its replay: maps\replays\<name>.rep in the game folder.
u32 write_replay_file() {
  std::string name = text_at(game::replay_name_buffer.address);
  std::string path = game_path("maps/replays/" + name + ".rep");
  std::error_code ignored;
  std::filesystem::create_directories(game_path("maps/replays"), ignored);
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

void match_reset() {
  watched = ReplayFile{};
  watching = false;
  routine_behaviour(RoutineId::replay_saved, [](RoutineCall& call) { call.eax = write_replay_file(); });
  routine_behaviour(RoutineId::save_replay, [](RoutineCall& call) { call.eax = write_replay_file(); });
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
    say("replay " + path + ": not a replay of the stand-in");
    return false;
  }
  watched = replay;
  watching = true;
  for (u32 slot = 0; slot < 8; ++slot) {
    const ReplayPlayer& player = replay.players[slot];
    u32 entry = game::replay_player_table.entry(slot);
    game_write_value(entry, player.id);
    game_write_text(entry + game::player_record::name, player.name);
    game_write_text(game::game_player_table.entry(slot) + game::player_record::name, player.name);
    game_write_text(game::player_name_table.entry(slot), player.name);
  }
  game_write_text(game::replay_file_path.address, full);
  game_write_value(game::game_frame_count.address, u32{0});
  game_write_value(game::game_state.address, u32{3});
  call_routine(game::game_start.address, {}, {}, 0, "replay start");
  return true;
}

void replay_frame_commands() {}

void end_game(bool won) {
  call_routine(game::game_end_site.address, {{ECX, won ? 1u : 0u}}, {}, 0, "game end");
  watching = false;
  game_write_value(game::game_state.address, u32{0});
}

}  // namespace sim
