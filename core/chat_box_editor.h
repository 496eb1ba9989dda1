#pragma once
// The game's chat entry box as a small line editor: cursor keys, Home, End, Delete, and the
// recorded lines of the game on Up and Down.
#include "platform/types.h"

extern u32 history_browsing;  // the box shows a line from the history
extern char saved_text[78];   // the box's text before browsing began
extern u32 saved_cursor;

// True when the key was handled and must not reach the game.
bool chat_box_key(u32 virtual_key);
