#pragma once
// First-person recording and playback.

// Each frame of a replay with "fpemul" on: the once-only warning and the F12 poll.
void fp_emulation_tick();
// A "~" position record handed out by the text store.
void fp_position_play(const char* record);
// A "^" header record handed out by the text store.
void fp_header_read(const char* record);
// Each frame of a live game with "fprecord" on.
void fp_record_position();
