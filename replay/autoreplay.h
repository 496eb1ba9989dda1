#pragma once
// The automatic, numbered copy of every qualifying game's replay, in the folder
// maps\replays\autoreplay\ of the game: "0001 Alice Bob.rep", "0002 ...", numbered on from the
// highest number already there.
#include "platform/types.h"

inline constexpr u32 autoreplay_name_size = 260;

// The automatic name followed by ".rep", for the text embedding (rwt_embed).
extern char autoreplay_rwt_name[autoreplay_name_size];

// The next free number, 1 to 9998, or -1 (folder missing and not creatable, hidden, system or
// no folder, or numbers used up; the debug log says which). Creates the autoreplay folder when
// it is missing.
i32 autoreplay_next_number();
// Replaces in place every character that Windows refuses in a file name, those below 0x20 and
// each of " * / : < > ? \ |, by "-". The second byte of a double-byte character of the system's
// code page belongs to its character and stays.
void filename_sanitize(char* text);
// Fills the game's name buffer (260 bytes) with "autoreplay\NNNN players" and
// autoreplay_rwt_name with the same followed by ".rep"; leaves the buffer empty when no
// automatic save can be made (no number, the file exists already, the path is too long), and
// says why in the debug log.
void autoreplay_name(char* name);
// After the game's save: true when the replay lies at the automatic name; otherwise (the game
// could not write it) says so in the debug log.
bool autoreplay_check_saved();
