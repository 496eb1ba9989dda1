// Private-profile (INI) files of the stand-in, with the rules of the Windows functions:
// sections and keys match without regard to case, blanks around names and values do not
// count, a line whose first non-blank is ';' is a comment, a value in matching quotes loses
// them, and a missing file, section or key gives the default. A write changes only the key's
// own line (or adds one, creating file and section when needed) and keeps every other byte.
#include <strings.h>

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace {

// The Windows writer serializes access to the file; so does the stand-in.
std::mutex profile_mutex;

struct Line {
  std::string text;    // without its line end
  std::string ending;  // "\r\n", "\n", or "" for a last line without one
};

using Lines = std::vector<Line>;
constexpr std::size_t none = static_cast<std::size_t>(-1);

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return text;
}

bool same_name(std::string_view a, const char* b) {
  std::string_view other(b);
  return a.size() == other.size() && ::strncasecmp(a.data(), other.data(), a.size()) == 0;
}

// False when the file cannot be opened.
bool read_lines(const char* path, Lines* lines) {
  std::FILE* file = plat::file_open(path, "rb");
  if (file == nullptr) return false;
  std::string content;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) content.append(chunk, n);
  std::fclose(file);

  for (std::size_t at = 0; at < content.size();) {
    std::size_t feed = content.find('\n', at);
    Line line;
    if (feed == std::string::npos) {
      line.text = content.substr(at);
      at = content.size();
    } else {
      bool crlf = feed > at && content[feed - 1] == '\r';
      line.text = content.substr(at, feed - at - (crlf ? 1 : 0));
      line.ending = crlf ? "\r\n" : "\n";
      at = feed + 1;
    }
    lines->push_back(std::move(line));
  }
  return true;
}

bool write_lines(const char* path, const Lines& lines) {
  std::FILE* file = plat::file_open(path, "wb");
  if (file == nullptr) return false;
  bool written = true;
  for (const Line& line : lines) {
    written = written && std::fwrite(line.text.data(), 1, line.text.size(), file) == line.text.size();
    written = written && std::fwrite(line.ending.data(), 1, line.ending.size(), file) == line.ending.size();
  }
  return std::fclose(file) == 0 && written;
}

// New lines follow the file's own line ends; Windows writes CR LF, so a new file gets those.
std::string line_end_of(const Lines& lines) {
  for (const Line& line : lines)
    if (!line.ending.empty()) return line.ending;
  return "\r\n";
}

// "[name]": the name runs to the last ']'; anything after it is ignored.
bool section_header(std::string_view text, std::string_view* name) {
  text = trim(text);
  if (text.empty() || text.front() != '[') return false;
  std::size_t close = text.rfind(']');
  if (close == std::string_view::npos || close == 0) return false;
  *name = text.substr(1, close - 1);
  return true;
}

// "name = value"; comments and lines without '=' are not keys.
bool key_line(std::string_view text, std::string_view* name, std::string_view* value) {
  text = trim(text);
  if (text.empty() || text.front() == ';') return false;
  std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return false;
  *name = trim(text.substr(0, equals));
  *value = trim(text.substr(equals + 1));
  return true;
}

// Index of the first header of the section, or none.
std::size_t find_section(const Lines& lines, const char* section) {
  std::string_view name;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (section_header(lines[i].text, &name) && same_name(name, section)) return i;
  return none;
}

// The line after the section's last line: the next header or the end of the file.
std::size_t section_end(const Lines& lines, std::size_t header) {
  std::string_view name;
  for (std::size_t i = header + 1; i < lines.size(); ++i)
    if (section_header(lines[i].text, &name)) return i;
  return lines.size();
}

std::size_t find_key(const Lines& lines, std::size_t header, const char* key, std::string_view* value) {
  std::string_view name;
  const std::size_t end = section_end(lines, header);
  for (std::size_t i = header + 1; i < end; ++i)
    if (key_line(lines[i].text, &name, value) && same_name(name, key)) return i;
  return none;
}

std::string_view unquote(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
    return value.substr(1, value.size() - 2);
  return value;
}

void insert_line(Lines* lines, std::size_t at, std::string text, const std::string& ending) {
  if (at > 0 && (*lines)[at - 1].ending.empty()) (*lines)[at - 1].ending = ending;
  lines->insert(lines->begin() + static_cast<std::ptrdiff_t>(at), Line{std::move(text), ending});
}

}  // namespace

namespace plat {

u32 profile_read(const char* section, const char* key, const char* def, char* out, u32 size, const char* path) {
  if (out == nullptr || size == 0) return 0;
  std::string result;
  bool found = false;
  // The listing forms (no section or no key) are not used by the plugin; they give the default.
  if (section != nullptr && key != nullptr && path != nullptr) {
    std::lock_guard lock(profile_mutex);
    Lines lines;
    std::size_t header = read_lines(path, &lines) ? find_section(lines, section) : none;
    std::string_view value;
    if (header != none && find_key(lines, header, key, &value) != none) {
      result = unquote(value);
      // A NUL byte in the file ends the value: the count is the length of the text the caller sees.
      result = result.substr(0, result.find('\0'));
      found = true;
    }
  }
  if (!found) {
    // Windows drops the default's trailing blanks.
    std::string_view fallback(def != nullptr ? def : "");
    while (!fallback.empty() && is_blank(fallback.back())) fallback.remove_suffix(1);
    result = fallback;
  }
  std::size_t n = result.size() < size - 1 ? result.size() : size - 1;
  result.copy(out, n);
  out[n] = '\0';
  return static_cast<u32>(n);
}

// value null deletes the key, key null the whole section, like the Windows function.
bool profile_write(const char* section, const char* key, const char* value, const char* path) {
  if (section == nullptr || path == nullptr) return false;
  std::lock_guard lock(profile_mutex);
  Lines lines;
  read_lines(path, &lines);  // a missing file starts empty
  const std::string ending = line_end_of(lines);
  std::size_t header = find_section(lines, section);

  if (key == nullptr) {
    if (header == none) return true;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(header),
                lines.begin() + static_cast<std::ptrdiff_t>(section_end(lines, header)));
    return write_lines(path, lines);
  }
  if (header == none) {
    if (value == nullptr) return true;
    insert_line(&lines, lines.size(), std::string("[") + section + "]", ending);
    insert_line(&lines, lines.size(), std::string(key) + "=" + value, ending);
    return write_lines(path, lines);
  }
  std::string_view old_value;
  std::size_t at = find_key(lines, header, key, &old_value);
  if (at != none) {
    if (value == nullptr) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      std::string_view name;
      key_line(lines[at].text, &name, &old_value);
      lines[at].text = std::string(name) + "=" + value;  // the key keeps its spelling
    }
    return write_lines(path, lines);
  }
  if (value == nullptr) return true;
  // After the section's last non-blank line, so blank lines before the next section stay.
  std::size_t end = section_end(lines, header);
  while (end > header + 1 && trim(lines[end - 1].text).empty()) --end;
  insert_line(&lines, end, std::string(key) + "=" + value, ending);
  return write_lines(path, lines);
}

}  // namespace plat
