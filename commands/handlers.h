#pragma once
// The handlers of the command table's own rows (help and the settings), called as (value,
// no_argument, row index). The rows that act on a subsystem have their handlers there.
#include "commands/command_table.h"

// The help listing, or the help of one command.
void handle_help(CommandValue value, u32 no_argument, u32 index);
// The line that tells which values a command of this argument type accepts.
const char* help_argument_line(u32 arg_type);

// Every setting row but hiderally: store, save and report the state, with the row's gate note.
void handle_setting(CommandValue value, u32 no_argument, u32 index);
// hiderally is disabled: it only says so.
void handle_hiderally(CommandValue value, u32 no_argument, u32 index);
