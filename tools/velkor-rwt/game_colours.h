#pragma once
// The game's colours as the picture and the web page draw them: the colour bytes of chat text
// (a byte below 0x20 that colours the text after it) and the players' colours.
#include <string>

#include "platform/types.h"

// "#rrggbb" for a colour byte of chat text, null for any other byte.
const char* text_colour(u8 byte);
// "#rrggbb" of a player colour (0 red to 11 azure), null for others.
const char* player_colour(u32 index);
// {"text": {"1": "#b8b8e8", ...}, "players": ["#f40404", ...]}: the colour bytes and the players'
// colours for the web page, which draws text from JSON.
std::string colours_json();
