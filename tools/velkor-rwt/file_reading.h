#pragma once
// A replay file read both ways, as verify and list judge it: the game's own sections and, into the
// text store, the Replay With Text section; the word and the exit status of each file and of a
// run over many files.
#include <string>

#include "tools/velkor-rwt/replay_read.h"
#include "tools/velkor-rwt/replay_reading.h"

struct FileReading {
  std::string error;  // the file cannot be read at all
  ReplayReading replay;
  ReadOutcome text;
};

FileReading read_replay_file(const std::string& file, const CodeChoice& choice);

// show's and verify's status for one file: reading_status, or exit_damaged for a file that
// cannot be read.
int file_status(const FileReading& read);

// verify's word for one file: good, bad, absent, no section, what the file is instead of a whole
// replay, or "error: ..." for a file or section that cannot be read.
std::string file_word(const FileReading& read);

// What a run over many files found, for its exit status.
struct StatusTally {
  bool bad = false, damaged = false, not_replay = false, missing = false;
};
void tally_add(StatusTally& tally, const FileReading& read);
// Worst first: a bad check block, then a file that cannot be read, then one that is not a whole
// replay, then missing check data.
int tally_status(const StatusTally& tally);
