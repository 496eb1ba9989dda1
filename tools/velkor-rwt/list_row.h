#pragma once
// One row of velkor-rwt list: a replay file in a line, for a tournament's folder of replays. The
// same rows make the web checker's table and its CSV, so that both give the tool's bytes.
#include <optional>
#include <string>
#include <vector>

#include "tools/velkor-rwt/file_reading.h"

struct ListPlayer {
  std::string name;  // decoded (UTF-8), the game's colour bytes kept
  u8 race = 0;
  // Actions per minute over the game (as show gives it); empty for computers and when the
  // commands did not read whole.
  std::optional<u32> apm;
};

struct ListRow {
  std::string file;          // the path as given or found
  std::string format;        // "imploded", "zlib" or "" (not a replay)
  std::string format_text;   // format_words; "" for a file that cannot be read
  bool has_header = false;   // the facts below were read
  u32 start_time = 0;        // seconds since 1970 (UTC); 0: not recorded
  std::string map;           // decoded
  std::vector<ListPlayer> players;
  u32 frames = 0;
  std::string result;        // verify's word for the file
  std::string verdict;       // good, bad, absent; "" without a readable section
  int status = 0;            // verify's status for this file alone
};

ListRow list_row(const std::string& file, const FileReading& read);

// The start time as "YYYY-MM-DD hh:mm:ss" (UTC), "" when not recorded; the length "hh:mm:ss",
// "" without a header; the players as "name (Race, APM n), name (Race)". Text for people: control
// characters as \xNN.
std::string list_date(const ListRow& row);
std::string list_length(const ListRow& row);
std::string list_players(const ListRow& row);
std::string list_map(const ListRow& row);

// {"file", "format", "format_text", "start_time", "map", "players": [{"name", "race": {id,
//  name}, "apm"}], "frames", "duration", "result", "verdict", "status"}: the names of show --json and
// verify --json.
std::string list_row_json(const ListRow& row);

// CSV (RFC 4180): the header and each row as one record ending in CR LF; fields with a comma, a
// quote or a line break are quoted, quotes inside doubled.
std::string list_csv_header();
std::string list_row_csv(const ListRow& row);
