/*
 * Finds a replay's text section, fills the text store through rwt_read, and turns the result into
 * an exit status and message. read_replay_text opens the path and passes the stream to
 * read_replay_stream, which locates the section a second time to learn where the game's own bytes
 * end.
 */
#include "tools/velkor-rwt/replay_read.h"

#include <cerrno>
#include <cstring>

const char* find_error(RwtFind find) {
  switch (find) {
    case RwtFind::found:
      break;
    case RwtFind::none:
      return "no Replay With Text section";
    case RwtFind::too_large:
      return "damaged section: its size is larger than the file";
    case RwtFind::read_error:
      return "cannot read the file";
    case RwtFind::no_memory:
      return "out of memory";
  }
  // Reached only for found, which has no error to give.
  return "";
}

int section_lead_length(std::FILE* file, u64 data_offset) {
  // A payload that starts within the first lead-sized bytes has no room for a lead before it.
  if (data_offset < rwt_lead_size) return 0;
  if (data_offset - rwt_lead_size > 0x7FFFFFFF) return -1;  // long is 32 bits on some hosts
  u8 lead[rwt_lead_size];
  // This moves the stream's position, so callers use it only after rwt_read is done with the
  // stream.
  if (std::fseek(file, static_cast<long>(data_offset - rwt_lead_size), SEEK_SET) != 0) return -1;
  if (std::fread(lead, 1, sizeof lead, file) != sizeof lead) return -1;
  for (u8 byte : lead)
    if (byte != 0) return 0;
  return static_cast<int>(rwt_lead_size);
}

ReadOutcome read_replay_stream(std::FILE* file) {
  ReadOutcome out{exit_ok, "", {}};
  rwt_read(file, &out.report);
  RwtSectionPlace place;
  if (out.report.find == RwtFind::found && rwt_section_locate(file, &place) == RwtFind::found) {
    int lead = section_lead_length(file, place.data_offset);
    // On a read error game_end keeps its all-ones default, meaning no end is known.
    if (lead >= 0) out.game_end = place.data_offset - static_cast<u64>(lead);
  }
  if (out.report.find != RwtFind::found) {
    // Only a file without any section is exit_no_data; every other find failure counts as damaged.
    out.status = out.report.find == RwtFind::none ? exit_no_data : exit_damaged;
    out.error = find_error(out.report.find);
  } else if (!out.report.text_end_ok) {
    out.status = exit_damaged;
    out.error = "damaged section: the text data does not end in a NUL byte";
  }
  return out;
}

ReadOutcome read_replay_text(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return ReadOutcome{exit_damaged, std::string("cannot open: ") + std::strerror(errno), {}};
  ReadOutcome out = read_replay_stream(file);
  std::fclose(file);
  return out;
}
