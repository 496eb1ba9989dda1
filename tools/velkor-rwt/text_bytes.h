#pragma once
// Bytes into Unicode. The game's text is 8-bit (the Windows code page 1252 of the players'
// systems); file names are taken as UTF-8 where they are well-formed.
#include <string>

#include "platform/types.h"

// The length (1 to 4) of the well-formed UTF-8 sequence that starts at text, with its code
// point; 0 when the bytes there are no such sequence (a stray, overlong or cut sequence, a
// surrogate, a code point above U+10FFFF). Never reads past a NUL.
u32 utf8_sequence(const char* text, u32* code_point);

// The code point of one byte of game text under code page 1252 (0x80 is the euro sign, 0xE9
// is e acute); 0 for the five bytes that the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D).
u32 cp1252_code_point(u8 byte);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, u32 code_point);
