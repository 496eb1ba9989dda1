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
};

// Why a file yields no section, in words; "" for found.
const char* find_error(RwtFind find);

// The replay in an open stream (the caller closes it).
ReadOutcome read_replay_stream(std::FILE* file);
// The replay at path.
ReadOutcome read_replay_text(const std::string& path);
