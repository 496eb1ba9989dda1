// The web checker's entry: the page hands over a replay's bytes and name and reads back the
// JSON of check_report_json (UTF-8, NUL-terminated). It stays valid until the next call.
#include <emscripten/emscripten.h>

#include <string>

#include "platform/types.h"
#include "tools/velkor-rwt/check_report.h"
#include "tools/velkor-rwt/list_row.h"

extern "C" EMSCRIPTEN_KEEPALIVE const char* velkor_check(const u8* bytes, u32 size, const char* name) {
  static std::string report;
  report = check_report_json(std::string(reinterpret_cast<const char*>(bytes), size), name);
  return report.c_str();
}

// The replay's row of velkor-rwt list alone (list_report_json), for a table of many replays.
extern "C" EMSCRIPTEN_KEEPALIVE const char* velkor_list_row(const u8* bytes, u32 size, const char* name) {
  static std::string report;
  report = list_report_json(std::string(reinterpret_cast<const char*>(bytes), size), name);
  return report.c_str();
}

// The header record of velkor-rwt list --csv, for the page's "Save as CSV".
extern "C" EMSCRIPTEN_KEEPALIVE const char* velkor_list_csv_header() {
  static const std::string header = list_csv_header();
  return header.c_str();
}
