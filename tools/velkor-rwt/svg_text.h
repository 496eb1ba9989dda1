#pragma once
// Text inside the SVG that velkor-rwt writes: UTF-8 character data that XML 1.0 accepts in
// element content and in quoted attribute values.
#include <string>

#include "platform/types.h"

inline constexpr u32 svg_text_whole = 0xFFFFFFFF;

// Game text (8-bit, code page 1252): &, <, >, " and ' as entities; control bytes, 0x7F and the
// five bytes that code page 1252 leaves undefined as the four characters \xNN, as velkor-rwt
// show writes them; every other byte as the UTF-8 form of its code-page character. A text
// longer than max_bytes is cut there and ends in an ellipsis. glyphs, when given, receives the
// number of characters written (an entity counts as one).
std::string svg_text(const char* text, u32 max_bytes = svg_text_whole, u32* glyphs = nullptr);

// A file name: its well-formed UTF-8 stays (except characters XML forbids or discourages:
// C1 controls, U+FFFE, U+FFFF), any other byte is written as game text is.
std::string svg_file_name(const char* name);
