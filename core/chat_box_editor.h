#pragma once
// The game's chat entry box as a small line editor: cursor keys, Home, End, Delete, and the
// recorded lines of the game on Up and Down.
#include "platform/types.h"

// The recorded lines that Up and Down step through, offered by whoever records them (the
// replay's text store); set at start-up, before the game window is subclassed. Null members:
// nothing to browse.
struct ChatHistory {
  u32 (*count)();  // lines recorded
  // Up (forward 0) or Down (1), first set on a browse's first key: the line, or null at either end.
  const char* (*browse)(u32 forward, u32 first);
  void (*sync)();  // a browse ended: the next one starts at the play position
};
void chat_history_set(ChatHistory history);

// The box shows a line from the history (1) or its own text (0).
u32 chat_box_browsing();
// Enter or Escape: the box is done with the history.
void chat_box_browse_end();

// True when the key was handled and must not reach the game.
bool chat_box_key(u32 virtual_key);
