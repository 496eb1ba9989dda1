#pragma once
// The game's routines as the stand-in lays them out: at each game address the routine's
// first instructions (those the plugin displaces or names) and then a jump into the stand-in,
// which records what the routine saw and does its work in C++ with the game's conventions.
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

namespace sim {

enum class RoutineId : u32 {
  // hooked by the plugin
  chat_line, print_text, game_start, frame, replay_saved, send_chat, select_command, order_command,
  target_command, selection_refresh, selection_store, selection_circle, draw_player_value, view_mode,
  status_begin, status_end, overlay_text, overlay_refresh, lobby_update, lobby_reset_a, lobby_reset_b,
  lobby_slot_left, replay_block, game_end, chat_format, command_recorded, replay_command,
  selection_refresh_resume,
  // called by the game's code at a hook site
  status_refresh,
  // called by the plugin
  set_font, draw_text, refresh_rect, chat_box_refresh, lobby_print, unit_from_id, unit_name, replay_pause,
  move_screen, command_length, save_replay, recall_group, order_marker, selection_update,
  draw_selection_circle, draw_with_value,
  // the loader's imports and the game's start-up
  loader_check, load_library, startup_continue,
  count
};

// What a routine saw when its own code ran, and what it gives back: the register fields are
// written back as the routine's results.
struct RoutineCall {
  RoutineId id;
  u32 eax, ebx, ecx, edx, esi, edi;
  u32 entry_ebp;       // ebp when the routine was entered
  bool prologue_ran;   // its first instructions ran in full
  u32 entry_esp;       // esp at entry (pointing at the return address)
  u32 eflags;
  std::vector<u32> args;
};

struct RoutineInfo {
  RoutineId id;
  const char* name;
  u32 address;
  u32 displaced;   // bytes a hook takes (0 for routines the plugin only calls)
  u32 arg_count;   // stack arguments the routine reads
  u32 pops;        // bytes of arguments the routine removes
};

const std::vector<RoutineInfo>& routine_table();
const RoutineInfo& routine_info(RoutineId id);

// Writes every routine and the game code around the patch sites into the image.
void routines_install();
// What each routine does besides recording its call.
void routine_behaviour(RoutineId id, std::function<void(RoutineCall&)> behaviour);
// The latest calls of a routine since the last clear (at most recent_routine_calls, the
// newest last), and how many there were.
inline constexpr u32 recent_routine_calls = 16;
std::vector<RoutineCall> routine_calls(RoutineId id);
u64 routine_call_count(RoutineId id);
void routine_calls_clear();

}  // namespace sim
