#pragma once
// The plain-text form of a replay's chat: one line per text entry, its game time and its text.
#include "platform/types.h"

inline constexpr u32 game_time_size = 10;      // "hh:mm:ss " and the NUL
inline constexpr u32 export_line_size = 1024;  // a line is built in this many bytes
inline constexpr u32 export_text_max = 1011;

// The frame count as "hh:mm:ss " at 23 frames a second; the hours stop at 99.
void format_game_time(char out[game_time_size], u32 frame);

// "hh:mm:ss text\r\n" with the text cut after 1011 characters; returns the line's length.
u32 text_export_line(char out[export_line_size], u32 frame, const char* text);
