#pragma once
// Typed chat lines: the plugin's commands are taken out before the game sends them.
#include "commands/command_table.h"

// The last text argument; a text handler receives its address. Written only by the parser.
extern char command_argument_buffer[256];

// 1 when the line was consumed, 0 when the game shall handle it.
u32 command_parse(const char* text);
// The same over a given table (command_parse uses command_table).
u32 command_parse_in(const CommandEntry* table, u32 count, const char* text);
