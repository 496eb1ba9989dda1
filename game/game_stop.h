#pragma once
// Ends the game process in an orderly way when the plugin finds a cheat or a changed game.

// Writes why into the debug log and ends the process with exit code 3. No box: this runs inside
// the game's frame, where a box would stop the game (and may not show in full screen).
[[noreturn]] void stop_game(const char* reason);
