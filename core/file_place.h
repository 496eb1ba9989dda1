#pragma once
// Where the plugin's files really lie. The game has no manifest: run from a protected folder
// (under Program Files) without elevation, Windows virtualizes its writes there into the user's
// VirtualStore (platform/virtual_store.h), and only the game sees them at their game-folder path.

// The path to hand another program (the shell's, which runs without virtualization) for a file
// the game knows by path: its VirtualStore copy when this process is virtualized and the copy
// exists (written into out, which then is the result), else path itself.
const char* file_place_for_others(const char* path, char* out, unsigned size);

// Start-up log lines (level 3: the debug log and the configuration window's log pane), once,
// when this process is virtualized and the game folder is a virtualized one: where Velkor's
// files really are; and, when the game folder's own Velkor.ini (config_path) is newer than its
// VirtualStore copy, which file the game reads and which it ignores.
void virtual_store_note(const char* game_folder, const char* config_path);
