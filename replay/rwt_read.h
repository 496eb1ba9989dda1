#pragma once
// Reading a replay's text section back: the entries into the text store and the verdict of its
// check block. Prints nothing; the plugin's loader and velkor-rwt both report from the result.
#include <cstdio>

#include "platform/types.h"
#include "replay/rwt_section.h"

enum class RwtVerdict : u8 { good, bad, absent };

struct RwtReadReport {
  RwtFind find;         // found, or why the file yields no section
  bool text_end_ok;     // the data ends in a NUL; otherwise nothing was parsed
  RwtVerdict verdict;   // meaningful once a section was found
  u32 data_size;        // bytes read from the section: payload and what follows it
  u32 stop;             // where the walk over the entries stopped
  bool header_checked;  // the check block was computed over the replay's header
  u32 header_bytes;     // header bytes read for it (fewer than 512 on a short file)
  u32 version;
};

// Resets the text store and fills it from the section of the open file, then judges the check
// block against the replay's first 512 bytes (those before the section, zeros for any missing).
void rwt_read(std::FILE* file, RwtReadReport* report);

// The verdict as the game shows it: "Integrity OK" and the error begin with a colour byte.
const char* rwt_verdict_text(RwtVerdict verdict);
