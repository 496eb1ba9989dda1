#pragma once
// The checks of the commands the game records into the replay being written: a frame whose
// commands overflow the game's block (more than 260 bytes, or more than 30 commands) makes a
// replay that cannot be watched correctly, and very many such frames in one game suggest that
// a player sends commands faster than a person can (multicommanding).
#include "platform/types.h"

struct BusiestSlot {
  u32 slot;   // 16 (no player) when every value is 0
  u32 value;
};
// The slot with the largest value, the first of equal ones.
BusiestSlot busiest_slot(const u16 values[8]);
// The hook itself, on_command_recorded, is declared with the other command hooks (game/actions.h).
