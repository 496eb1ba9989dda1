#pragma once
// The question of another game version, asked in the launcher's process before the loader
// patch: no lock is held there, and no byte of the game's code has been touched yet.
#include "platform/platform.h"

// True when the game is 1.14.0.1 or the player chose Retry (go on at their own risk): the
// loader patch may follow, and the plugin in the game knows the answer by that patch. A
// readable other version is shown first ("Version"). Cancel ends the game's process with exit
// code 1 and answers false.
bool game_version_confirmed(plat::ProcessHandle game);
