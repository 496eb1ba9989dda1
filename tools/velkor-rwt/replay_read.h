#pragma once
// A replay's text section read into the text store, as the plugin reads it when a replay starts,
// with what the file gives instead when it has none. No printing: velkor-rwt and the web
// checker report from the outcome.
#include <cstdio>
#include <string>

#include "replay/rwt_read.h"
#include "tools/velkor-rwt/exit_status.h"

struct ReadOutcome {
  int status;         // exit_ok when the store holds the section's entries
  std::string error;  // otherwise what the file gives instead
  RwtReadReport report;
  u64 game_end = ~u64{0};  // where the section (with its lead) starts: the game's bytes end there
};

// How many bytes before the payload are the section's lead: 16 when they are all zero, 0 when
// they belong to the replay (a section written without its lead); -1 on a read error.
int section_lead_length(std::FILE* file, u64 data_offset);

// Why a file yields no section, in words; "" for found.
const char* find_error(RwtFind find);

// The replay in an open stream (the caller closes it).
ReadOutcome read_replay_stream(std::FILE* file);
// The replay at path.
ReadOutcome read_replay_text(const std::string& path);
