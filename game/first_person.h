#pragma once
// First-person replays: the recording player's pointer and view, recorded every frame of a
// live game and played back in its replay; or, for replays without them, a view that follows a
// chosen player's selections and orders.
#include "platform/types.h"

extern u32 fp_group_toggle;  // alternates between the two hotkey groups borrowed for a selection

// Each frame of a live game with "fprecord" on: "~x|y|view x|view y|" at the frame.
void fp_record_position();
// A "~" position record handed out by the text store.
void fp_position_play(const char* record);
// A "^" header record handed out by the text store.
void fp_header_read(const char* record);
// Each frame of a replay with "fpemul" on: the once-only warning and the F12 poll.
void fp_emulation_tick();
// The next followed player (F12 and the fpnext command).
void fpnext();
// A command of a replay (select 0x09, add 0x0A, remove 0x0B, orders 0x14 and 0x15) of the
// player in slot.
void fp_replay_command(u32 command, u32 slot);
// Shows the followed player's selection in the game through a borrowed hotkey group.
void show_fp_selection(u32 slot);
