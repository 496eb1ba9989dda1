#pragma once
// How velkor-rwt writes what a replay holds: for people (text) and for machines (JSON).
#include <string>

#include "replay/rwt_read.h"
#include "tools/velkor-rwt/replay_read.h"
#include "tools/velkor-rwt/replay_reading.h"

// "good", "bad" or "absent".
const char* verdict_name(RwtVerdict verdict);
// The verdict as the game shows it, without its colour byte.
const char* verdict_words(RwtVerdict verdict);

// The game time of a frame as "hh:mm:ss" (23 frames a second).
std::string game_time(u32 frame);
// The slot of the store's first "^" header record, or -1.
long recording_slot();

// Decoded game text (UTF-8) for a terminal: control characters (C0, DEL and C1) and bytes that
// are not well-formed UTF-8 as \xNN, the rest as it is.
std::string printable(const char* text);
// Game text as a JSON string with its quotes. The game's text is 8-bit, not UTF-8: each byte
// above 0x7F becomes the code point of the same value (\u0080 to \u00ff). A file name is
// taken as UTF-8: its well-formed sequences stay, any other byte is written as game text is.
std::string json_string(const char* text, bool utf8 = false);

// The store as read, after the verdict: each text line as "hh:mm:ss text" (decoded as the
// replay's other text is); first-person records summarised (recording slot and count), or each
// listed with all.
std::string text_listing(RwtVerdict verdict, bool all, const ReplayReading& reading);
// One object for every file that could be read: the file, the replay's own facts under
// "replay", and the section's verdict and lines ("none" and empty lists without a section).
// Each line's text as stored under "text", and decoded under "decoded".
std::string json_listing(const std::string& file, const ReadOutcome& read, const ReplayReading& reading, bool all);
