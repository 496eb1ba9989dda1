#pragma once
// The text of replays into UTF-8. Today's game (1.18 on) writes names and chat in UTF-8; older
// games wrote them in the ANSI code page of the player's Windows. The game's colour bytes
// (0x01 to 0x1F) come out as the same code points in every page.
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

// Windows' numbers of the code pages.
enum class CodePage : u16 {
  utf8 = 65001,
  cp1252 = 1252,
  cp1251 = 1251,
  cp949 = 949,
  cp932 = 932,
  cp936 = 936,
};

// Whether every sequence in bytes is well-formed UTF-8 (ASCII alone is).
bool utf8_well_formed(std::string_view bytes);

// bytes decoded as Windows' MultiByteToWideChar decodes them, as UTF-8. What the page does not
// map becomes U+FFFD: in UTF-8 one for each maximal subpart of an ill-formed sequence; in the
// double-byte pages one for a pair the page leaves unmapped (the user-defined rows too, which
// Windows gives private-use code points no font of the game's players draws), or one for a
// lead byte that no trail byte follows, and the next byte is then decoded on its own (a colour
// byte after a stray lead byte is kept).
std::string decode_text(std::string_view bytes, CodePage page);

// A name or chat line: UTF-8 as it is when well-formed, else decoded in the fallback page.
std::string decode_name(std::string_view bytes, CodePage fallback);

// The code page that a replay's texts which are not UTF-8 (names, chat, map name, game title)
// were most likely written in: 949 when they all decode under 949 and most of their characters
// beyond ASCII are Hangul (syllables or letters); 1251 when most of their words with bytes above
// 0x7F are made of such bytes alone (Cyrillic words, where Western ones have accented letters among Latin
// ones) and lower-case Cyrillic bytes (0xE0 to 0xFF) outnumber capitals (0xC0 to 0xDF) there;
// else 1252, also when every text is UTF-8.
CodePage guess_code_page(const std::vector<std::string_view>& texts);

// "UTF-8", or the page's number ("1252").
const char* code_page_name(CodePage page);

// A code page the user names: 1252, 1251, 949, 932 or 936 sets *out and clears *automatic;
// auto sets *automatic and leaves *out. False for any other word, with neither touched.
bool parse_code_page(std::string_view word, CodePage* out, bool* automatic);

// One byte of code page 1252; the five bytes the page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) are the control characters of the same value, as Windows decodes them.
u32 cp1252_code_point(u8 byte);
