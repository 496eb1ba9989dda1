#include "game/first_person.h"

// These come with first-person replays.
void fp_emulation_tick() {}
void fp_position_play(const char*) {}
void fp_header_read(const char*) {}
void fp_record_position() {}
