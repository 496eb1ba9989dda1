#pragma once
// The chat commands that act on the game on screen; plugin/ puts them into the command table.
#include "commands/command_table.h"

// enemyselects: how often each player selected another player's units.
void handle_enemyselects(CommandValue value, u32 no_argument, u32 index);
// saverep: the running game's replay as it stands, as maps\replays\booyah.rep.
void handle_saverep(CommandValue value, u32 no_argument, u32 index);
// fpnext: the next followed player in a replay.
void handle_fpnext(CommandValue value, u32 no_argument, u32 index);
