#pragma once
// The analysis of players' commands: actions on units of another player that the acting player
// cannot see (a sign of a map-revealing hack), and the count of enemy selections.
#include "platform/types.h"

// Reports the action when the unit belongs to another player and is hidden from the acting
// slot; a selection (0x09) of another player's unit is counted, visible or not.
void check_suspicious_action(u16 unit_id, u8 slot, u8 opcode);
// A selection command: analysed when it selects exactly one unit.
void select_analysis(u32 command, u8 slot);
// A right-click or targeted order: analysed when it names a target unit.
void order_analysis(u32 command, u8 slot);
// The enemyselects report: the count of each named player.
void enemy_select_report();
