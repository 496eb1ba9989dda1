#pragma once
// Printable names of players and units, with the fall-backs the reports show.
#include "platform/types.h"

// The slot's name in the game's player name table; "(unknow player)" for a slot of 8 or more
// or an empty name.
const char* player_name_or_unknown(u8 slot);
// The game's name of the unit (its record), or "(unknow unit)".
const char* unit_name_or_unknown(u32 unit);
