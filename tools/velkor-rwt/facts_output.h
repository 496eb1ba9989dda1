#pragma once
// What velkor-rwt says of the replay itself, before its text section: for people (show) and for
// machines (the "replay" object of show --json and verify --json).
#include <string>

#include "tools/velkor-rwt/replay_reading.h"

// "1.20 or older (imploded)", "1.21 or later (zlib)" or "not a replay".
const char* format_words(ReplayFormat format);

// The game length at the fastest speed, "hh:mm:ss".
std::string replay_length(u32 frames);
// The start time as "YYYY-MM-DD hh:mm:ss" (UTC); iso: "YYYY-MM-DDThh:mm:ssZ". A replay that says
// 0 did not record it ("not recorded", null in JSON).
std::string replay_start(u32 seconds, bool iso);

// A player's race, team, colour, computer or observer and, for a human whose commands were
// read, "APM n, EAPM m" and when the player left: as show and the picture give them.
std::string player_details(const ReplayReading& reading, std::size_t player);

// Lines for show: the format and anything wrong with the file, then the facts the header gave,
// each human's APM and EAPM and when they left, and the inferred winner.
std::string facts_listing(const ReplayReading& reading);

// {"format": ..., "format_text": ..., "problem": null or what the file is instead of a whole
//  replay of the older format (the newer format among them), "whole": bool, "code_page": ...,
//  "code_page_guessed": bool, "header": null|{...}, "players": [{..., "apm", "eapm", "actions",
//  "effective_actions", "ineffective": {rule: count}, "apm_per_minute": [...], "left_frame",
//  "left_time"}], "winner": null|{"team": null|n, "players": [indices], "inferred": true}}; the
//  activity is null for computers and when the commands did not read whole.
std::string facts_json(const ReplayReading& reading);
