#pragma once
// Every hook point of the plugin, once. Trampoline hooks have a slot that starts out holding
// the game routine's address and holds its trampoline after installation; call and jump
// patches have none.
#include "core/game_map.h"

// X(name, game routine)
#define VELKOR_TRAMPOLINE_HOOKS(X)                       \
  X(chat_line, game::game_chat_line)                     \
  X(print_text, game::game_print_text)                   \
  X(game_start, game::game_start)                        \
  X(frame, game::game_frame)                             \
  X(replay_saved, game::game_replay_saved)               \
  X(send_chat, game::game_send_chat)                     \
  X(select_command, game::game_select_command)           \
  X(order_command, game::game_order_command)             \
  X(target_command, game::game_target_command)           \
  X(selection_refresh, game::game_selection_refresh)     \
  X(selection_store, game::game_selection_store)         \
  X(selection_circle, game::game_selection_circle)       \
  X(draw_player_value, game::game_draw_player_value)     \
  X(view_mode, game::game_view_mode)                     \
  X(status_begin, game::game_status_begin)               \
  X(status_end, game::game_status_end)                   \
  X(overlay_text, game::game_overlay_text)               \
  X(overlay_refresh, game::game_overlay_refresh)         \
  X(lobby_update, game::game_lobby_update)               \
  X(lobby_reset_a, game::game_lobby_reset_a)             \
  X(lobby_reset_b, game::game_lobby_reset_b)             \
  X(lobby_slot_left, game::game_lobby_slot_left)         \
  X(replay_block, game::game_replay_block)

// X(name)
#define VELKOR_PATCH_HOOKS(X) \
  X(game_end)                 \
  X(chat_format)              \
  X(command_recorded)         \
  X(replay_command)

// The slots, and each hook's thunk (the code the game is diverted to) and dispatcher.
#define VELKOR_DECLARE_SLOT(name, routine) extern u32 hook_slot_##name;
VELKOR_TRAMPOLINE_HOOKS(VELKOR_DECLARE_SLOT)
#undef VELKOR_DECLARE_SLOT

struct HookFrame;
#define VELKOR_DECLARE_THUNK(name, ...)  \
  extern "C" void hook_thunk_##name();   \
  extern "C" u32 hook_dispatch_##name(HookFrame* frame);
VELKOR_TRAMPOLINE_HOOKS(VELKOR_DECLARE_THUNK)
VELKOR_PATCH_HOOKS(VELKOR_DECLARE_THUNK)
#undef VELKOR_DECLARE_THUNK

// Where a slot leads: the trampoline, or the untouched routine when its hook failed.
inline u32 slot_or(u32 slot, GameRoutine routine) { return slot != 0 ? slot : routine.address; }
