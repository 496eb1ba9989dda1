#include "tools/velkor-rwt/check_report.h"

#include <algorithm>
#include <cstdio>

#include "tools/velkor-rwt/file_reading.h"
#include "tools/velkor-rwt/game_colours.h"
#include "tools/velkor-rwt/list_row.h"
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

// The bytes read both ways, as velkor-rwt reads a file.
FileReading read_both(const std::string& bytes, const CodeChoice& choice) {
  FileReading read;
  read.text = read_bytes(bytes);
  read.replay = read_replay_reading(bytes.substr(0, static_cast<std::size_t>(std::min<u64>(read.text.game_end, bytes.size()))));
  reading_choose_page(read.replay, choice);
  return read;
}

}  // namespace

std::string list_report_json(const std::string& bytes, const std::string& file_name, const CodeChoice& choice) {
  FileReading read = read_both(bytes, choice);
  ListRow row = list_row(file_name, read);
  std::string out = "{\"status\":";
  out += std::to_string(file_status(read));
  out += ",\"row\":" + list_row_json(row);
  out += ",\"csv\":" + json_string(list_row_csv(row).c_str(), true);
  out += ",\"colours\":" + colours_json();
  return out + "}";
}

std::string check_report_json(const std::string& bytes, const std::string& file_name, const CodeChoice& choice) {
  FileReading read = read_both(bytes, choice);
  std::string show = json_listing(file_name, read.text, read.replay, false);
  if (!show.empty() && show.back() == '\n') show.pop_back();
  // The card shows the name, facts and verdict itself: its picture holds the drawings only, and
  // only where there is something to draw (the section, or the players' actions).
  std::string svg = "null";
  bool actions = false;
  for (const PlayerActivity& player : read.replay.activity.players) actions |= player.actions > 0;
  if (read.text.status == exit_ok || (read.text.status == exit_no_data && actions)) {
    PictureData data = picture_data(file_name, read.text, read.replay);
    data.heading = false;
    svg = json_string(picture_svg(data).c_str(), true);
  }
  std::string error = read.text.status == exit_ok ? "null" : json_string(read.text.error.c_str());
  ListRow row = list_row(file_name, read);
  // Appended piece by piece: MinGW's GCC misreads a chain of string additions (-Wrestrict).
  std::string out = "{\"status\":";
  out += std::to_string(file_status(read));
  out += ",\"error\":" + error;
  out += ",\"show\":" + show;
  out += ",\"svg\":" + svg;
  out += ",\"colours\":" + colours_json();
  out += ",\"row\":" + list_row_json(row);
  out += ",\"csv\":" + json_string(list_row_csv(row).c_str(), true);
  return out + "}";
}
