#pragma once
// Where the plugin must stand: the game loads it by its bare name, which Windows looks for in
// the game's folder (and on the system's path), never in a launcher's plugin folder.
#include "platform/platform.h"

// True when the plugin is in the folder of the game's executable (or that folder cannot be
// read: nothing to tell then). Otherwise the player is told in a message box which folder to
// copy it to, and the game must not be patched: it would start without the plugin.
bool plugin_in_game_folder(plat::ProcessHandle game);
