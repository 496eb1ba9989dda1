#include "tools/velkor-rwt/check_report.h"

#include <algorithm>
#include <cstdio>

#include "tools/velkor-rwt/game_colours.h"
#include "tools/velkor-rwt/output.h"
#include "tools/velkor-rwt/picture.h"
#include "tools/velkor-rwt/replay_read.h"

namespace {

// The bytes as a stream for the reader, which seeks from the end; a temporary file also serves
// an empty replay, which a memory stream cannot hold.
ReadOutcome read_bytes(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return ReadOutcome{exit_damaged, find_error(RwtFind::read_error), {}};
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  ReadOutcome out = written ? read_replay_stream(file) : ReadOutcome{exit_damaged, find_error(RwtFind::read_error), {}};
  std::fclose(file);
  return out;
}

}  // namespace

std::string check_report_json(const std::string& bytes, const std::string& file_name, const CodeChoice& choice) {
  ReadOutcome read = read_bytes(bytes);
  ReplayReading reading = read_replay_reading(bytes.substr(0, static_cast<std::size_t>(std::min<u64>(read.game_end, bytes.size()))));
  reading_choose_page(reading, choice);
  int status = reading_status(reading, read);
  std::string show = json_listing(file_name, read, reading, false);
  if (!show.empty() && show.back() == '\n') show.pop_back();
  std::string svg = read.status == exit_damaged
                        ? "null"
                        : json_string(picture_svg(picture_data(file_name, read, reading)).c_str(), true);
  std::string error = read.status == exit_ok ? "null" : json_string(read.error.c_str());
  return "{\"status\":" + std::to_string(status) + ",\"error\":" + error + ",\"show\":" + show + ",\"svg\":" + svg +
         ",\"colours\":" + colours_json() + "}";
}
