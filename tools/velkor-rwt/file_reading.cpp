/*
 * Reads one replay file two ways, the text section through read_replay_text by path and the game's
 * own sections from the file's bytes, and turns the pair into verify's word and exit status.
 * file_status, file_word and tally_add read the FileReading that read_replay_file fills; a
 * non-empty error makes each treat the file as unreadable.
 */
#include "tools/velkor-rwt/file_reading.h"

#include "tools/velkor-rwt/output.h"

FileReading read_replay_file(const std::string& file, const CodeChoice& choice) {
  FileReading out;
  std::string bytes;
  out.error = read_file_bytes(file, &bytes);
  if (!out.error.empty()) return out;
  out.text = read_replay_text(file);
  // Only bytes before text.game_end reach the game's reader: a 10000-byte file with game_end 9000
  // is read as 9000 bytes.
  if (out.text.game_end < bytes.size()) bytes.resize(static_cast<std::size_t>(out.text.game_end));
  out.replay = read_replay_reading(bytes);
  reading_choose_page(out.replay, choice);
  return out;
}

int file_status(const FileReading& read) {
  return read.error.empty() ? reading_status(read.replay, read.text) : exit_damaged;
}

std::string file_word(const FileReading& read) {
  if (!read.error.empty()) return "error: " + read.error;
  // Not being a whole replay outranks anything the text section says.
  if (reading_status(read.replay, read.text) == exit_not_replay) return reading_word(read.replay);
  if (read.text.status == exit_ok) return verdict_name(read.text.report.verdict);
  if (read.text.status == exit_no_data)
    return reading_newer_format(read.replay) ? reading_word(read.replay) : std::string("no section");
  return "error: " + read.text.error;
}

void tally_add(StatusTally& tally, const FileReading& read) {
  int status = file_status(read);
  bool section = status == exit_ok;  // a whole replay with a readable section
  tally.bad |= section && read.text.report.verdict == RwtVerdict::bad;
  // Check data counts as missing both for an absent verdict and for a file with no section at all.
  tally.missing |= (section && read.text.report.verdict == RwtVerdict::absent) || status == exit_no_data;
  tally.damaged |= status == exit_damaged;
  tally.not_replay |= status == exit_not_replay;
}

int tally_status(const StatusTally& tally) {
  // The order sets the precedence: a single bad file makes the whole run exit_bad.
  if (tally.bad) return exit_bad;
  if (tally.damaged) return exit_damaged;
  if (tally.not_replay) return exit_not_replay;
  return tally.missing ? exit_no_data : exit_ok;
}
