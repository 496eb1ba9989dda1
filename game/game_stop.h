#pragma once
// Ends the game process in an orderly way when the plugin finds a cheat or a changed game.

// Tells the player why (a critical-error box) and ends the process with exit code 3.
[[noreturn]] void stop_game(const char* reason);
// The scan of the game process for known hack programs; true on a hit.
bool hack_scan();
