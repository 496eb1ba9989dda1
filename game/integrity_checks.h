#pragma once
// Watches, during games, the places where a program that cheats would have to change the game
// or the plugin: a hack that unhooks the plugin, detours the game's code next to its hooks or
// turns the observer jumps for itself. A mismatch stops the game.
//
// What is compared with what:
// - the plugin's own patch sites (hook entries, call and jump sites, byte patches, the replay
//   buffers' references) and its trampolines and resume stubs: with the bytes the plugin wrote
//   at start-up;
// - the game's code around each patch site (32 bytes on both sides): with a baseline taken once,
//   at the first game start, so that what other launcher plugins patched while the game loaded
//   is part of it, and a change made later (in the menus between two games, say) is caught;
// - the observer sites: with the game's bytes, or the observer bytes while observer mode is on.
// Not more of the game's code: other launcher plugins may patch other places of it, legitimately
// and at any time, and the game itself rewrites a few of its own places.

// At every game start; only the first takes the baseline of the code around the patch sites.
void integrity_baseline();
// Every frame tick: the patch sites as the plugin wrote them.
void code_integrity_check();
// Every 128th frame of a live game: the plugin's trampolines and resume stubs, the code around
// the patch sites, and the observer sites.
void memory_integrity_check();
