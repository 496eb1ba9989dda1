#pragma once
// The handlers of the game's events, run on the game's thread from the hooks.
#include "platform/types.h"

// A game or a replay begins; runs the game's routine in its course.
void on_game_start();
// One game frame; runs the game's routine first.
void on_frame();
// The game shows a chat line (eax = text); true when the game's routine shall show it.
bool on_chat_line(const char* text, u32 arg1, u32 arg2, u32 arg3);
// The game ends; result non-zero when the local player won.
void on_game_end(u32 result);
// The call patch in the game's chat-line formatting: sets the byte at +0x18 of the record.
void chat_format_fix(u32 record);
