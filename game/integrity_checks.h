#pragma once
// Watches, during games, the places where a program that cheats would have to change the game
// or the plugin: a hack that unhooks the plugin, detours the game's code next to its hooks or
// turns the observer jumps for itself. Both checks compare with a baseline taken at every game
// start; a mismatch stops the game.

// At game start: the checksums as the game now is.
void integrity_baseline();
// Every frame tick: the game code the plugin patched at start-up (hook entries, call and jump
// sites, byte patches, the replay buffers' references).
void code_integrity_check();
// Every 128th frame of a live game: the plugin's trampolines and resume stubs, the game code
// around each of its patch sites, and the observer sites, which must hold the game's bytes or,
// while observer mode is on, the observer bytes.
void memory_integrity_check();
