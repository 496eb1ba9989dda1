#pragma once
// UTF-8 sequences, one at a time: today's game writes its text in UTF-8, and file names are
// taken as UTF-8 where they are well-formed.
#include <string>
#include <string_view>

#include "platform/types.h"

// The length (1 to 4) of the well-formed UTF-8 sequence that starts bytes, with its code point;
// 0 when the bytes there are no such sequence (a stray, overlong or cut sequence, a surrogate,
// a code point above U+10FFFF) or bytes is empty. Reads no further than the sequence.
u32 utf8_sequence(std::string_view bytes, u32* code_point);

// How many bytes at the start of bytes one U+FFFD stands for when they are no well-formed
// sequence: the maximal subpart of one (the longest start of a sequence that a well-formed one
// could have): at least 1 unless bytes is empty. Unicode recommends this, and browsers and
// Python decode so.
u32 utf8_ill_formed_length(std::string_view bytes);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, u32 code_point);
