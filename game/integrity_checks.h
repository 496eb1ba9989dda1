#pragma once
// Watches the game's code during games, so that a program that patches the game (a map hack,
// say) or undoes the plugin's own patches mid-game is caught. Both checks compare checksums
// with a baseline taken at every game start; a mismatch stops the game.

// At game start: the checksums as the game now is.
void integrity_baseline();
// Every frame tick: the code the plugin patched at start-up (hook entries, call and jump
// sites, byte patches, the replay buffers' references).
void code_integrity_check();
// Every 128th frame of a live game: the game's whole code section, with the bytes the plugin
// rewrites while games run (the observer sites and the site patched at game start) left out.
void memory_integrity_check();
