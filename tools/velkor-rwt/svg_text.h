#pragma once
// Text inside the SVG that velkor-rwt writes: UTF-8 character data that XML 1.0 accepts in
// element content and in quoted attribute values.
#include <string>

#include "platform/types.h"

inline constexpr u32 svg_text_whole = 0xFFFFFFFF;

// Game text decoded to UTF-8 (as velkor-rwt show decodes it): &, <, >, " and ' as entities; the
// game's colour bytes, with colours, as a <tspan> of that colour for the text after them
// (without, left out); other control bytes, 0x7F, C1 controls and any byte that is not
// well-formed UTF-8 as the four characters \xNN, as show writes them. A text of more than
// max_chars characters is cut there and ends in an ellipsis. glyphs, when given, receives the
// number of characters written (an entity counts as one).
std::string svg_text(const std::string& text, u32 max_chars = svg_text_whole, u32* glyphs = nullptr,
                     bool colours = false);

// A file name: its well-formed UTF-8 stays (except characters XML forbids or discourages:
// C1 controls, U+FFFE, U+FFFF), any other byte is written as game text is.
std::string svg_file_name(const char* name);
