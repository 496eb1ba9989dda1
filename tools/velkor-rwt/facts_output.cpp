/*
 * Turns a ReplayReading into a plain-text listing or a JSON object, both in the same order: format
 * and problem, header facts, players, then the inferred winner. Names, title, map and host are
 * decoded through reading_text with the reading's chosen code page. The JSON also carries each of
 * these as the stored bytes in a *_bytes field. Activity words and fields come only from
 * human_activity, so computers and replays whose commands did not read whole get none.
 * replay_length and replay_start format frames and start times for both forms.
 */
#include "tools/velkor-rwt/facts_output.h"

#include <cstdio>
#include <ctime>

#include "tools/velkor-rwt/output.h"

namespace {

std::string printable_text(const ReplayReading& reading, const std::string& bytes) {
  return printable(reading_text(reading, bytes).c_str());
}

std::string json_text(const ReplayReading& reading, const std::string& bytes) {
  return json_string(reading_text(reading, bytes).c_str(), true);
}

std::string json_named(u32 id, const char* name) {
  return "{\"id\":" + std::to_string(id) + ",\"name\":" + json_string(name) + "}";
}

const char* kind_word(PlayerKind kind) {
  return kind == PlayerKind::computer ? "computer" : "human";
}

// Falls back to the word and the code when the name table has no name: race code 9 with no name
// gives "race 9".
std::string code_or_name(const char* name, u32 code, const char* what) {
  return name[0] != '\0' ? std::string(name) : std::string(what) + " " + std::to_string(code);
}

// A replay with no legacy text is UTF-8 throughout, so no code page is named for it.
std::string page_words(const ReplayReading& reading) {
  if (!reading.any_legacy_text) return "UTF-8";
  std::string out = std::string("code page ") + code_page_name(reading.page);
  return out + (reading.page_guessed ? " (chosen from the replay's own text)" : " (as asked)");
}

// The activity of a human whose commands were read; null for computers (they send none) and
// when the commands did not read whole.
const PlayerActivity* human_activity(const ReplayReading& reading, std::size_t player) {
  // player must index facts.players. When the commands did not read whole, activity.players is
  // shorter than facts.players or empty, and this bound gives null.
  if (player >= reading.activity.players.size() || reading.facts.players[player].kind == PlayerKind::computer)
    return nullptr;
  return &reading.activity.players[player];
}

std::string activity_words(const ReplayReading& reading, std::size_t player) {
  const PlayerActivity* a = human_activity(reading, player);
  if (a == nullptr) return "";
  std::string out = ", APM ";
  out += std::to_string(a->apm);
  out += ", EAPM ";
  out += std::to_string(a->eapm);
  if (a->left) out += ", left at " + replay_length(a->left_frame);
  return out;
}

// Gives an empty string when no winner was inferred, so the listing ends with the players.
// Example: team 2 won by A and B gives "winner (inferred): team 2 (A, B)"; a negative winner_team
// lists the names alone.
std::string winner_words(const ReplayReading& reading) {
  const ReplayActivity& activity = reading.activity;
  if (activity.winners.empty()) return "";
  std::string names;
  for (u32 i : activity.winners) {
    if (!names.empty()) names += ", ";
    names += printable_text(reading, reading.facts.players[i].name);
  }
  if (activity.winner_team < 0) return "winner (inferred): " + names + "\n";
  std::string out = "winner (inferred): team ";
  out += std::to_string(activity.winner_team);
  return out + " (" + names + ")\n";
}

// Starts with a comma because it continues a player's object. Its null form has the same keys, so
// every player object has the same fields.
std::string activity_json(const ReplayReading& reading, std::size_t player) {
  const PlayerActivity* a = human_activity(reading, player);
  if (a == nullptr) {
    return ",\"apm\":null,\"eapm\":null,\"actions\":null,\"effective_actions\":null,\"ineffective\":null,"
           "\"apm_per_minute\":null,\"left_frame\":null,\"left_time\":null";
  }
  std::string out = ",\"apm\":" + std::to_string(a->apm) + ",\"eapm\":" + std::to_string(a->eapm) +
                    ",\"actions\":" + std::to_string(a->actions) +
                    ",\"effective_actions\":" + std::to_string(a->effective) + ",\"ineffective\":{";
  // Entries follow the order of ineffective_rules, each read by its kind's index. The '{' test
  // puts a comma before every entry but the first.
  for (const IneffectiveRule& rule : ineffective_rules) {
    if (out.back() != '{') out += ",";
    out += std::string("\"") + rule.name + "\":" + std::to_string(a->ineffective[static_cast<u32>(rule.kind)]);
  }
  out += "},\"apm_per_minute\":[";
  for (std::size_t m = 0; m < a->apm_per_minute.size(); ++m) {
    if (m > 0) out += ",";  // (piece by piece: MinGW's GCC misreads a chain of additions)
    out += std::to_string(a->apm_per_minute[m]);
  }
  out += "],\"left_frame\":";
  if (!a->left) return out + "null,\"left_time\":null";
  return out + std::to_string(a->left_frame) + ",\"left_time\":\"" + replay_length(a->left_frame) + "\"";
}

// players holds indexes into the players array; team is null when winner_team is negative.
std::string winner_json(const ReplayActivity& activity) {
  if (activity.winners.empty()) return "null";
  std::string out = "{\"team\":";
  out += activity.winner_team >= 0 ? std::to_string(activity.winner_team) : std::string("null");
  out += ",\"players\":[";
  for (std::size_t i = 0; i < activity.winners.size(); ++i) {
    if (i > 0) out += ",";
    out += std::to_string(activity.winners[i]);
  }
  return out + "],\"inferred\":true}";
}

}  // namespace

// unknown, and any value outside the cases, falls through to "not a replay".
const char* format_words(ReplayFormat format) {
  switch (format) {
    case ReplayFormat::imploded:
      return "1.20 or older (imploded)";
    case ReplayFormat::zlib:
      return "1.21 or later (zlib)";
    case ReplayFormat::unknown:
      break;
  }
  return "not a replay";
}

std::string replay_length(u32 frames) {
  // Whole seconds, rounded down; the product is taken in u64 so a large frame count cannot
  // overflow before the division. Hours do not wrap and can run past two digits: 100 hours prints
  // "100:00:00".
  u64 seconds = static_cast<u64>(frames) * replay_frame_ms / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", static_cast<unsigned>(seconds / 3600),
                static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  return text;
}

std::string replay_start(u32 seconds, bool iso) {
  // Days since 1970 to a civil date (proleptic Gregorian), without the C library's time zone.
  u32 days = seconds / 86400, rest = seconds % 86400;
  // Shifts the epoch to 0000-03-01 (719468 days before 1970-01-01) so that a year runs from March
  // to February, and splits it into 400-year eras of 146097 days. Example, seconds 0: z 719468,
  // era 4, doe 135080, yoe 369, year 1969, doy 306, mp 10, day 1, month 1. The month is at most 2,
  // so the year becomes 1970. seconds is unsigned, so z is never negative and the division needs
  // no floor.
  i32 z = static_cast<i32>(days) + 719468;
  i32 era = z / 146097;
  u32 doe = static_cast<u32>(z - era * 146097);
  u32 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  i32 year = static_cast<i32>(yoe) + era * 400;
  u32 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  u32 mp = (5 * doy + 2) / 153;
  u32 day = doy - (153 * mp + 2) / 5 + 1;
  u32 month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year.
  if (month <= 2) ++year;
  char text[40];
  std::snprintf(text, sizeof text, iso ? "%04d-%02u-%02uT%02u:%02u:%02uZ" : "%04d-%02u-%02u %02u:%02u:%02u UTC", year,
                month, day, rest / 3600, rest / 60 % 60, rest % 60);
  return text;
}

std::string player_details(const ReplayReading& reading, std::size_t player) {
  const ReplayPlayer& p = reading.facts.players[player];
  std::string out = code_or_name(race_name(p.race), p.race, "race") + ", team " + std::to_string(p.team);
  // A player with replay_no_colour gets no colour words; activity words come last.
  if (p.colour != replay_no_colour) out += ", " + code_or_name(colour_name(p.colour), p.colour, "colour");
  if (p.kind == PlayerKind::computer) out += ", computer";
  if (p.observer) out += ", observer";
  return out + activity_words(reading, player);
}

std::string facts_listing(const ReplayReading& reading) {
  std::string out = std::string("replay: ") + format_words(reading.sections.format);
  if (reading.has_facts) out += std::string(", ") + code_or_name(engine_name(reading.facts.engine), reading.facts.engine, "engine");
  out += "\n";
  // The problem is printed only for a known format, since "not a replay" on the first line already
  // says it.
  std::string problem = reading_whole(reading) ? "" : reading_word(reading);
  if (!problem.empty() && reading.sections.format != ReplayFormat::unknown) out += "problem: " + problem + "\n";
  // Without header facts, the listing is only the format line and perhaps the problem.
  if (!reading.has_facts) return out;
  const ReplayFacts& f = reading.facts;
  if (!f.title.empty()) out += "title: " + printable_text(reading, f.title) + "\n";
  out += "map: " + printable_text(reading, f.map) + " (" + std::to_string(f.map_width) + " x " +
         std::to_string(f.map_height) + ")\n";
  out += "game: " + code_or_name(game_type_name(f.game_type), f.game_type, "type") + ", " +
         code_or_name(speed_name(f.speed), f.speed, "speed") + "\n";
  // A start time of 0 is taken as not recorded.
  out += "started: " + (f.start_time != 0 ? replay_start(f.start_time, false) : std::string("not recorded")) + "\n";
  out += "length: " + replay_length(f.frames) + " (" + std::to_string(f.frames) + " frames)\n";
  out += "text: " + page_words(reading) + "\n";
  out += "players:\n";
  for (std::size_t i = 0; i < f.players.size(); ++i) {
    const ReplayPlayer& p = f.players[i];
    out += "  " + printable_text(reading, p.name) + ": " + player_details(reading, i) + "\n";
  }
  return out + winner_words(reading);
}

std::string facts_json(const ReplayReading& reading) {
  const ReplaySections& s = reading.sections;
  // An unknown format gives null, while format_text still carries "not a replay".
  const char* format = s.format == ReplayFormat::imploded ? "\"imploded\"" : s.format == ReplayFormat::zlib ? "\"zlib\"" : "null";
  std::string problem = reading_word(reading);
  std::string out = std::string("{\"format\":") + format + ",\"format_text\":" + json_string(format_words(s.format)) +
                    ",\"problem\":" + (problem.empty() ? "null" : json_string(problem.c_str())) +
                    ",\"whole\":" + (reading_whole(reading) ? "true" : "false") +
                    ",\"code_page\":" + json_string(reading.any_legacy_text ? code_page_name(reading.page) : "UTF-8") +
                    ",\"code_page_guessed\":" + (reading.page_guessed ? "true" : "false") + ",\"header\":";
  // Without facts, the object still closes with the same keys: header null, no players, winner
  // null.
  if (!reading.has_facts) return out + "null,\"players\":[],\"winner\":null}";
  const ReplayFacts& f = reading.facts;
  // duration_ms is taken in u64 like replay_length, and start_time uses the ISO form ending in Z.
  // The *_bytes fields pass the stored text up to its first NUL without decoding it.
  out += "{\"engine\":" + json_named(f.engine, engine_name(f.engine)) + ",\"frames\":" + std::to_string(f.frames) +
         ",\"duration\":\"" + replay_length(f.frames) + "\",\"duration_ms\":" +
         std::to_string(static_cast<u64>(f.frames) * replay_frame_ms) + ",\"start_time\":" +
         (f.start_time != 0 ? json_string(replay_start(f.start_time, true).c_str()) : std::string("null")) + ",\"title\":" + json_text(reading, f.title) +
         ",\"title_bytes\":" + json_string(f.title.c_str()) + ",\"map\":" + json_text(reading, f.map) +
         ",\"map_bytes\":" + json_string(f.map.c_str()) + ",\"map_width\":" + std::to_string(f.map_width) +
         ",\"map_height\":" + std::to_string(f.map_height) + ",\"speed\":" + json_named(f.speed, speed_name(f.speed)) +
         ",\"type\":" + json_named(f.game_type, game_type_name(f.game_type)) + ",\"sub_type\":" +
         std::to_string(f.sub_type) + ",\"host\":" + json_text(reading, f.host) + ",\"host_bytes\":" +
         json_string(f.host.c_str()) + "},\"players\":[";
  for (std::size_t i = 0; i < f.players.size(); ++i) {
    const ReplayPlayer& p = f.players[i];
    if (i > 0) out += ",";
    out += "{\"slot_id\":" + std::to_string(p.slot_id) + ",\"id\":" + std::to_string(p.id) + ",\"type\":\"" +
           kind_word(p.kind) + "\",\"race\":" + json_named(p.race, race_name(p.race)) + ",\"team\":" +
           std::to_string(p.team) + ",\"color\":" +
           (p.colour == replay_no_colour ? std::string("null") : json_named(p.colour, colour_name(p.colour))) +
           ",\"observer\":" + (p.observer ? "true" : "false") + ",\"name\":" + json_text(reading, p.name) +
           ",\"name_bytes\":" + json_string(p.name.c_str()) + activity_json(reading, i) + "}";
  }
  return out + "],\"winner\":" + winner_json(reading.activity) + "}";
}
