/*
 * Parses the embed lines file into the shared text store, line by line, and stops at the first bad
 * line with an error that names the file and line.
 */
#include "tools/velkor-rwt/lines_file.h"

#include "replay/rwt_integrity.h"
#include "replay/text_store.h"

std::string rwt_lines_parse(const std::string& name, std::istream& in) {
  // The store is emptied first; after an error it keeps the lines taken before the bad one.
  text_store_reset();
  std::string line;
  u32 number = 0, last_frame = 0;
  while (std::getline(in, line)) {
    ++number;
    // Dropping a trailing CR lets CR LF files parse like LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // number counts skipped empty lines too, so the prefix names the line as it stands in the
    // file.
    std::string where = name + ":" + std::to_string(number) + ": ";
    std::size_t tab = line.find('\t');
    if (tab == std::string::npos) return where + "expected a frame, a tab and the text";
    std::string digits = line.substr(0, tab);
    // At most 10 digits keeps std::stoull from overflowing; the range check below rejects values
    // such as 9999999999.
    if (digits.empty() || digits.size() > 10 || digits.find_first_not_of("0123456789") != std::string::npos)
      return where + "the frame is not a decimal number";
    unsigned long long frame = std::stoull(digits);
    if (frame == 0 || frame >= rwt_end_marker) return where + "the frame must lie between 1 and 4294967294";
    // Equal frames pass, so several lines may share a frame.
    if (frame < last_frame) return where + "the frame is smaller than the one before";
    std::string text = line.substr(tab + 1);
    if (text.empty()) return where + "the text is empty";
    if (text.find('\0') != std::string::npos) return where + "the text holds a NUL byte";
    last_frame = static_cast<u32>(frame);
    u32 before = text_store.count;
    text_store_add(last_frame, text.c_str());
    // text_store_add reports a failure only by leaving count unchanged.
    if (text_store.count == before) return where + "out of memory";
  }
  if (in.bad()) return name + ": read error";
  return "";
}
