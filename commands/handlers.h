#pragma once
// The handlers of the command table's rows, all called as (value, no_argument, row index).
#include "commands/command_table.h"

// The help listing, or the help of one command.
void handle_help(CommandValue value, u32 no_argument, u32 index);
// The line that tells which values a command of this argument type accepts.
const char* help_argument_line(u32 arg_type);

// Every setting row but hiderally: store, save and report the state, with the row's gate note.
void handle_setting(CommandValue value, u32 no_argument, u32 index);
// hiderally is disabled: it only says so.
void handle_hiderally(CommandValue value, u32 no_argument, u32 index);

// Actions that belong to other features; they are registered here so every row has a handler.
void handle_bwchart(CommandValue value, u32 no_argument, u32 index);
void handle_website(CommandValue value, u32 no_argument, u32 index);
void handle_rwtexport(CommandValue value, u32 no_argument, u32 index);
void handle_enemyselects(CommandValue value, u32 no_argument, u32 index);
void handle_instant_message(CommandValue value, u32 no_argument, u32 index);
void handle_whisper_reply(CommandValue value, u32 no_argument, u32 index);
void handle_fpnext(CommandValue value, u32 no_argument, u32 index);
void handle_saverep(CommandValue value, u32 no_argument, u32 index);
