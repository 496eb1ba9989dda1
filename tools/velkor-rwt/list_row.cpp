/*
 * Builds a ListRow from one FileReading and renders it as table cells (list_date, list_length,
 * list_players, list_map), as a JSON object or as a CSV record. list_row fills the word and
 * status, then the format, then the header facts, and stops at the first thing the reading lacks,
 * so later fields keep their defaults. The renderers read only the row, so the table, the JSON and
 * the CSV all show the same values.
 */
#include "tools/velkor-rwt/list_row.h"

#include "tools/velkor-rwt/facts_output.h"
#include "tools/velkor-rwt/output.h"

namespace {

std::string race_words(u8 race) {
  const char* name = race_name(race);
  // When race_name gives an empty name, the id is shown as "race N".
  return name[0] != '\0' ? std::string(name) : "race " + std::to_string(race);
}

std::string csv_field(const std::string& text) {
  // A field without a comma, quote, CR or LF passes unchanged; he said "hi" becomes "he said
  // ""hi""".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string out = "\"";
  for (char c : text) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

ListRow list_row(const std::string& file, const FileReading& read) {
  ListRow row;
  row.file = file;
  row.result = file_word(read);
  row.status = file_status(read);
  // The verdict is kept only for status exit_ok, the one case with a readable section.
  if (row.status == exit_ok) row.verdict = verdict_name(read.text.report.verdict);
  // For a file that cannot be read, the row carries only its path, word and status.
  if (!read.error.empty()) return row;
  const ReplayReading& reading = read.replay;
  ReplayFormat format = reading.sections.format;
  // Every other format gives "", which list_row_json writes as null.
  row.format = format == ReplayFormat::imploded ? "imploded" : format == ReplayFormat::zlib ? "zlib" : "";
  row.format_text = format_words(format);
  // Without facts has_header stays false and players stays empty, so date, map, length and players
  // print empty.
  if (!reading.has_facts) return row;
  const ReplayFacts& f = reading.facts;
  row.has_header = true;
  row.start_time = f.start_time;
  row.map = reading_text(reading, f.map);
  row.frames = f.frames;
  const ReplayActivity& activity = reading.activity;
  for (std::size_t i = 0; i < f.players.size(); ++i) {
    const ReplayPlayer& p = f.players[i];
    ListPlayer player{reading_text(reading, p.name), p.race, {}};
    // Computers send no commands: no APM for them, as show gives none.
    if (i < activity.players.size() && p.kind == PlayerKind::human) player.apm = activity.players[i].apm;
    row.players.push_back(player);
  }
  return row;
}

std::string list_date(const ListRow& row) {
  // A start_time of 0 means not recorded and gives an empty date.
  if (!row.has_header || row.start_time == 0) return "";
  std::string date = replay_start(row.start_time, false);
  // If the text holds no " UTC", find gives npos and substr keeps the whole string.
  return date.substr(0, date.find(" UTC"));
}

std::string list_length(const ListRow& row) {
  return row.has_header ? replay_length(row.frames) : "";
}

std::string list_players(const ListRow& row) {
  std::string out;
  for (const ListPlayer& p : row.players) {
    if (!out.empty()) out += ", ";
    out += printable(p.name.c_str());
    out += " (";
    out += race_words(p.race);
    if (p.apm) {
      out += ", APM ";
      out += std::to_string(*p.apm);
    }
    out += ")";
  }
  return out;
}

std::string list_map(const ListRow& row) {
  return printable(row.map.c_str());
}

std::string list_row_json(const ListRow& row) {
  std::string out = "{\"file\":" + json_string(row.file.c_str(), true);
  // format is one of two fixed words, so it is quoted without escaping.
  out += ",\"format\":" + (row.format.empty() ? std::string("null") : "\"" + row.format + "\"");
  out += ",\"format_text\":" + (row.format_text.empty() ? std::string("null") : json_string(row.format_text.c_str()));
  bool started = row.has_header && row.start_time != 0;
  // The start time is written in ISO form, and as null when the header is missing or has 0.
  out += ",\"start_time\":" + (started ? json_string(replay_start(row.start_time, true).c_str()) : std::string("null"));
  out += ",\"map\":" + (row.has_header ? json_string(row.map.c_str(), true) : std::string("null"));
  out += ",\"players\":[";
  for (std::size_t i = 0; i < row.players.size(); ++i) {
    const ListPlayer& p = row.players[i];
    if (i > 0) out += ",";
    out += "{\"name\":" + json_string(p.name.c_str(), true) + ",\"race\":{\"id\":" + std::to_string(p.race) +
           ",\"name\":" + json_string(race_name(p.race)) + "}";
    if (p.apm) out += ",\"apm\":" + std::to_string(*p.apm);
    out += "}";
  }
  out += "],\"frames\":" + (row.has_header ? std::to_string(row.frames) : std::string("null"));
  out += ",\"duration\":" + (row.has_header ? "\"" + replay_length(row.frames) + "\"" : std::string("null"));
  out += ",\"result\":" + json_string(row.result.c_str(), true);
  // verdict holds only good, bad or absent, so plain quoting suffices.
  out += ",\"verdict\":" + (row.verdict.empty() ? std::string("null") : "\"" + row.verdict + "\"");
  out += ",\"status\":" + std::to_string(row.status);
  return out + "}";
}

std::string list_csv_header() {
  return "file,format,date (UTC),map,players,length,verdict\r\n";
}

std::string list_row_csv(const ListRow& row) {
  // The fields follow the order of list_csv_header; the players cell can hold commas and is then
  // quoted.
  const std::string fields[] = {row.file,          row.format_text,   list_date(row), list_map(row),
                                list_players(row), list_length(row), row.result};
  std::string out;
  for (const std::string& field : fields) {
    if (!out.empty()) out += ',';
    out += csv_field(field);
  }
  // Each record ends in CR LF, the last one included.
  return out + "\r\n";
}
