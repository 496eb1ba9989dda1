#include "tools/velkor-rwt/list_command.h"

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "tools/replay_file/utf8.h"
#include "tools/velkor-rwt/console_out.h"
#include "tools/velkor-rwt/list_row.h"
#include "tools/velkor-rwt/output.h"

namespace fs = std::filesystem;

namespace {

// A file to list, or a folder whose walk failed: its row says why instead of being read.
struct Listed {
  std::string path;
  std::string error;
};

// Below this many files a run is quick enough to need no progress line.
constexpr std::size_t progress_from = 51;

bool error_is_terminal() {
#ifdef _WIN32
  return ::_isatty(::_fileno(stderr)) != 0;
#else
  return ::isatty(::fileno(stderr)) != 0;
#endif
}

// A folder's files. Links to folders are not followed (so a link loop cannot trap the walk), and
// subfolders that cannot be opened are passed over; a link to nothing is a file that cannot be
// opened, and says so in its row.
void add_folder(const std::string& folder, std::vector<Listed>& out) {
  std::error_code failed;
  fs::directory_iterator probe(folder, failed);  // the walk below passes over a closed folder silently
  if (failed) {
    out.push_back(Listed{folder, "cannot open: " + failed.message()});
    return;
  }
  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied, failed);
  for (const fs::recursive_directory_iterator end; !failed && walk != end; walk.increment(failed)) {
    const fs::directory_entry& entry = *walk;
    std::error_code ignored;
    if (entry.is_directory(ignored)) continue;
    if (entry.is_regular_file(ignored) || (entry.is_symlink(ignored) && !entry.exists(ignored)))
      out.push_back(Listed{entry.path().generic_string(), ""});
  }
  if (failed) out.push_back(Listed{folder, "cannot read the folder: " + failed.message()});
}

std::vector<Listed> gather(const std::vector<std::string>& arguments) {
  std::vector<Listed> out;
  for (const std::string& argument : arguments) {
    std::error_code failed;
    if (fs::is_directory(argument, failed)) {
      add_folder(argument, out);
    } else {
      out.push_back(Listed{argument, ""});
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const Listed& a, const Listed& b) { return a.path < b.path; });
  return out;
}

// Columns a terminal gives a text: East Asian wide characters (Hangul, CJK, full-width forms)
// take two.
std::size_t columns(std::string_view text) {
  std::size_t width = 0;
  while (!text.empty()) {
    u32 code = 0;
    u32 length = utf8_sequence(text, &code);
    bool wide = (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF && code != 0x303F) ||
                (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
                (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
                (code >= 0xFFE0 && code <= 0xFFE6) || (code >= 0x20000 && code <= 0x3FFFD);
    width += wide ? 2 : 1;
    text.remove_prefix(length > 0 ? length : 1);
  }
  return width;
}

std::string table(const std::vector<ListRow>& rows) {
  constexpr std::size_t count = 7;
  using Cells = std::vector<std::string>;
  std::vector<Cells> lines = {{"file", "format", "date (UTC)", "map", "players", "length", "verdict"}};
  for (const ListRow& row : rows) {
    lines.push_back({printable(row.file.c_str()), row.format_text, list_date(row), list_map(row), list_players(row),
                     list_length(row), printable(row.result.c_str())});
  }
  std::size_t widths[count] = {};
  for (const Cells& cells : lines)
    for (std::size_t c = 0; c < count; ++c) widths[c] = std::max(widths[c], columns(cells[c]));
  std::string out;
  for (const Cells& cells : lines) {
    for (std::size_t c = 0; c + 1 < count; ++c) {
      out += cells[c];
      out.append(widths[c] - columns(cells[c]) + 2, ' ');
    }
    out += cells[count - 1] + "\n";
  }
  return out;
}

}  // namespace

int list_command(const std::vector<std::string>& arguments, ListOutput output, const CodeChoice& choice) {
  std::vector<Listed> files = gather(arguments);
  bool progress = files.size() >= progress_from && error_is_terminal();
  std::vector<ListRow> rows;
  rows.reserve(files.size());
  StatusTally tally;
  for (const Listed& listed : files) {
    FileReading read;
    if (listed.error.empty()) {
      read = read_replay_file(listed.path, choice);
    } else {
      read.error = listed.error;
    }
    tally_add(tally, read);
    rows.push_back(list_row(listed.path, read));
    if (progress) {
      // Appended piece by piece: MinGW's GCC misreads a chain of string additions (-Wrestrict).
      std::string line = "\rchecked ";
      line += std::to_string(rows.size());
      line += " of ";
      line += std::to_string(files.size());
      line += " replays";
      write_out(stderr, line);
    }
  }
  if (progress) write_out(stderr, "\r" + std::string(48, ' ') + "\r");

  std::string out;
  if (output == ListOutput::json) {
    out = "[";
    for (const ListRow& row : rows) out += (out.size() > 1 ? ",\n" : "\n") + list_row_json(row);
    out += rows.empty() ? "]\n" : "\n]\n";
  } else if (output == ListOutput::csv) {
#ifdef _WIN32
    // The records end in CR LF as they are; text mode would write CR CR LF.
    std::fflush(stdout);
    ::_setmode(::_fileno(stdout), _O_BINARY);
#endif
    out = list_csv_header();
    for (const ListRow& row : rows) out += list_row_csv(row);
  } else {
    out = table(rows);
  }
  write_out(stdout, out);
  return tally_status(tally);
}
