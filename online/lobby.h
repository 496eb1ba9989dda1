#pragma once
// Plugin-user detection in the pre-game lobby.

// The lock of the lobby user list, created at start-up.
void lobby_lock_init();
// At game start: removes the control characters from the players' names.
void lobby_names_strip();
