#include "game/actions.h"

#include "core/game_calls.h"

void on_select_command(u32) {}
void on_order_command(u32) {}
void on_target_command(u32) {}
u32 on_replay_block(u32 arg1, u32 arg2, u32 arg3, u32 arg4) { return game_replay_block_routine(arg1, arg2, arg3, arg4); }
void on_replay_command(u32) {}
void on_command_recorded(u32, u32) {}
