#pragma once
// Text in the system's ANSI code page. A double-byte code page (Korean, Chinese, Japanese)
// writes many characters as a lead byte and the byte after it; a cut between the two leaves
// half a character, which joins whatever follows it (a space, the ".rep" of a file name).
#include <cstddef>

#include "platform/types.h"

// The bytes of the character at text in the code page: 2 for a lead byte with a byte after
// it, 1 for any other byte (also a lead byte at the end: half a character), 0 at the end.
std::size_t ansi_char_size(const char* text, u32 code_page);
// The length of the longest start of text, at most limit bytes, made of whole characters: it
// never ends inside a character, nor with half a character.
std::size_t ansi_whole_length(const char* text, std::size_t limit, u32 code_page);
