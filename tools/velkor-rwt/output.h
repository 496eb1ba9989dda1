#pragma once
// How velkor-rwt writes what a replay holds: for people (text) and for machines (JSON).
#include <string>

#include "replay/rwt_read.h"

// "good", "bad" or "absent".
const char* verdict_name(RwtVerdict verdict);
// The verdict as the game shows it, without its colour byte.
const char* verdict_words(RwtVerdict verdict);

// The game time of a frame as "hh:mm:ss" (23 frames a second).
std::string game_time(u32 frame);
// The slot of the store's first "^" header record, or -1.
long recording_slot();

// Game text for a terminal: control bytes as \xNN, the rest as stored.
std::string printable(const char* text);
// Game text as a JSON string with its quotes. The game's text is 8-bit, not UTF-8: each byte
// above 0x7F becomes the code point of the same value (\u0080 to \u00ff). A file name is
// taken as UTF-8: its well-formed sequences stay, any other byte is written as game text is.
std::string json_string(const char* text, bool utf8 = false);

// The store as read, after the verdict: each text line as "hh:mm:ss text"; first-person
// records summarised (recording slot and count), or each listed with all.
std::string text_listing(RwtVerdict verdict, bool all);
std::string json_listing(const std::string& file, const RwtReadReport& report, bool all);
