#pragma once
// One replay checked from its bytes, for the web checker: what velkor-rwt show --json prints and
// the page velkor-rwt picture draws, in one JSON object. Reads through the text store.
#include <string>

#include "tools/velkor-rwt/replay_reading.h"

// {"status": S, "error": E, "show": J, "svg": P, "colours": C, "row": R, "csv": V}
//   S  exit_ok, exit_no_data (no section), exit_damaged or exit_not_replay, as velkor-rwt show
//      exits
//   E  null, or what velkor-rwt show says of the section instead of the listing
//   J  the object of velkor-rwt show --json for a file of that name
//   P  null without a readable section, or the drawings of velkor-rwt picture (without its
//      heading: the name, facts and verdict, which the page shows itself) as a JSON string
//   C  the colours of the game's colour bytes and of the players, for the page's own text
//   R  the row of velkor-rwt list --json for a file of that name
//   V  its record of velkor-rwt list --csv, CR LF included
std::string check_report_json(const std::string& bytes, const std::string& file_name, const CodeChoice& choice = {});

// {"status": S, "row": R, "csv": C, "colours": ...}: the replay's row of velkor-rwt list alone, for
// the page's table of many replays, whose cards are drawn when their rows are opened.
std::string list_report_json(const std::string& bytes, const std::string& file_name, const CodeChoice& choice = {});
