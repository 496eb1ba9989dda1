#pragma once
// One replay checked from its bytes, for the web checker: what velkor-rwt show --json prints and
// the page velkor-rwt picture draws, in one JSON object. Reads through the text store.
#include <string>

// {"status": S, "error": E, "show": J, "svg": P}
//   S  exit_ok, exit_no_data (no section) or exit_damaged, as velkor-rwt show exits
//   E  null, or what velkor-rwt show says instead of the listing
//   J  null, or the object of velkor-rwt show --json for a file of that name
//   P  null for a damaged replay, or the SVG page of velkor-rwt picture as a JSON string
std::string check_report_json(const std::string& bytes, const std::string& file_name);
