#pragma once
// What the plugin holds from one game to the next, written to the debug log as a game starts
// (before the new game empties the store): over a long evening the log shows whether any of it
// grows.
void held_memory_log();
