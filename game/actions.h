#pragma once
// The analysis of players' commands, live and in replays.
#include "platform/types.h"

void on_select_command(u32 command);  // live: first stack argument
void on_order_command(u32 command);   // live: eax
void on_target_command(u32 command);  // live: eax
// The replay's block reader with its four stack arguments; runs the game's routine.
u32 on_replay_block(u32 arg1, u32 arg2, u32 arg3, u32 arg4);
// One command read from a replay block (eax).
void on_replay_command(u32 command);
// The game records a command into the replay being written (ebx command, esi block record).
void on_command_recorded(u32 command, u32 block);
