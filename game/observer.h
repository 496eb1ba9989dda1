#pragma once
// Observer mode (switched on by itself when the local player takes no part in a live game) and
// the APM counter shown by the overlay.
#include "platform/types.h"

// Writes the observer bytes (true) or the game's own bytes (false) into every observer site, each
// with its page's protection lifted and put back at once: no page of the game's code stays
// writable and executable (exploit protection and antivirus heuristics look for that).
void observer_sites_write(bool observer);
// Frame steps: the APM text for the overlay, and the observer switch every 230 frames of a
// live game.
void apm_text_update();
void observer_switch();
// The first slot whose name in the player name table is the local player's name, ignoring
// case; -1 when none or no game is on screen.
i32 local_player_slot_by_name();

// The observer hooks' work (their dispatchers pass the game's registers).
// 0x00499760: true when the slot is a player's (the selection is refreshed and the game goes
// on past its own code), false when the routine returns at once.
bool selection_refresh(u32 slot);
// 0x00499FD5: the unit (esi) joins the slot's (edi) selection at index ebx.
void selection_store(u32 unit, u32 slot, u32 index);
// 0x004E5420: draws the unit's selection circle in its owner's colour.
void selection_circle(u32 unit, u32 colour_index);
// 0x004D43F0: the game's drawing routine with the player's drawing value in place.
u32 draw_player_value(u32 arg1, u32 arg2, u32 arg3);
// 0x00484B90: the view mode the game asks for.
u32 view_mode();
// 0x004E44A0 and 0x004E462A: around the game's status panel, the shown player is the one who
// owns the unit in focus while observing.
void status_begin();
void status_end();
