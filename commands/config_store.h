#pragma once
// The configuration file: section "Velkor" of Velkor.ini in the game's folder, one key per
// setting row (the row's name), read once at start-up and written one key at a time.
#include "commands/command_table.h"

extern char config_path[260];

// game_directory followed by "Velkor.ini" (cut to 259 characters).
void config_path_build();

// Reads the row's key and stores a valid value into destination; an invalid one is reported
// and the destination keeps what it holds.
void config_load_value(volatile u32* destination, u32 index);
// Writes the row's key with value; values the row's type cannot hold are reported, not written,
// and so is a file that cannot be written. True when the key was written.
bool config_save_value(u32 value, u32 index);

// The same for a given row (the index forms look the row up in command_table).
void config_load_row(const CommandEntry& row, volatile u32* destination);
bool config_save_row(const CommandEntry& row, u32 value);
