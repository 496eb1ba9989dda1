/*
 * Turns the text section held in the global text_store into listings, lines for a terminal and one
 * JSON object a file. Both walk the entries in stored order: text_listing leaves out first-person
 * entries unless all is set, while json_listing sorts each entry into a lines or a records list.
 * recording_slot and position_records scan the same store, so it must be filled before either
 * listing is built.
 */
#include "tools/velkor-rwt/output.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "replay/export_format.h"
#include "replay/text_store.h"
#include "tools/replay_file/utf8.h"
#include "tools/velkor-rwt/facts_output.h"

// The result is cut two bytes short of the buffer, so every frame gives a string of the same
// length.
std::string game_time(u32 frame) {
  char time[game_time_size];
  format_game_time(time, frame);
  return std::string(time, game_time_size - 2);  // without the trailing space
}

// Only the first entry starting with '^' counts, and strtol must read a number that ends at '|':
// "^3|..." gives 3, while "^x" or "^3" gives -1.
long recording_slot() {
  for (u32 i = 0; i < text_store.count; ++i) {
    const char* text = text_entry_text(text_store.entries[i]);
    if (text[0] == '^') {
      char* end = nullptr;
      long slot = std::strtol(text + 1, &end, 10);
      return end != text + 1 && *end == '|' ? slot : -1;
    }
  }
  return -1;
}

namespace {

u32 position_records() {
  u32 n = 0;
  for (u32 i = 0; i < text_store.count; ++i) n += text_entry_text(text_store.entries[i])[0] == '~' ? 1 : 0;
  return n;
}

// The stored text is escaped as 8-bit game text; the decoded text is UTF-8 and keeps its
// well-formed sequences.
std::string json_entry(const TextEntry* entry, const ReplayReading& reading) {
  u32 frame = text_entry_frame(entry);
  const char* text = text_entry_text(entry);
  return "{\"frame\":" + std::to_string(frame) + ",\"time\":\"" + game_time(frame) + "\",\"text\":" +
         json_string(text) + ",\"decoded\":" + json_string(reading_text(reading, text).c_str(), true) + "}";
}

}  // namespace

const char* verdict_name(RwtVerdict verdict) {
  switch (verdict) {
    case RwtVerdict::good:
      return "good";
    case RwtVerdict::bad:
      return "bad";
    case RwtVerdict::absent:
      break;
  }
  return "absent";
}

const char* verdict_words(RwtVerdict verdict) {
  const char* text = rwt_verdict_text(verdict);
  // Only one leading byte below 0x20 is skipped. The cast keeps bytes above 0x7F from reading as
  // negative and being skipped too.
  return static_cast<unsigned char>(text[0]) < 0x20 ? text + 1 : text;
}

std::string printable(const char* text) {
  std::string out;
  const std::string_view all(text);
  for (const char* p = text; *p != '\0'; ++p) {
    auto c = static_cast<unsigned char>(*p);
    u32 code_point = c;
    u32 length = c > 0x7F ? utf8_sequence(all.substr(static_cast<std::size_t>(p - text)), &code_point) : 1;
    // A two-byte C1 character such as C2 85 decodes to 0x85 and fails this test. It is escaped
    // below as \x85, with p stepping over both bytes.
    if (length > 1 && code_point > 0x9F) {
      out.append(p, length);
      p += length - 1;
      continue;
    }
    if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F) || length == 0) {
      char escaped[5];
      // A malformed byte shows its own value; anything else escaped here is below 0xA0, so two hex
      // digits fit.
      std::snprintf(escaped, sizeof escaped, "\\x%02X", length == 0 ? c : code_point);
      out += escaped;
      p += length > 1 ? length - 1 : 0;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string json_string(const char* text, bool utf8) {
  std::string out = "\"";
  const std::string_view all(text);
  for (const char* p = text; *p != '\0'; ++p) {
    auto c = static_cast<unsigned char>(*p);
    u32 code_point = 0;
    u32 sequence = utf8 && c > 0x7F ? utf8_sequence(all.substr(p - text), &code_point) : 0;
    if (sequence > 0) {
      out.append(p, sequence);
      p += sequence - 1;
    } else if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // JSON text is Unicode: a byte that is not part of well-formed UTF-8 becomes the code
      // point of its value, as the game's text does.
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string text_listing(RwtVerdict verdict, bool all, const ReplayReading& reading) {
  // The verdict line comes first; the first-person summary is added only when a '~' record or a
  // '^' slot exists.
  std::string out = std::string(verdict_words(verdict)) + "\n";
  for (u32 i = 0; i < text_store.count; ++i) {
    const TextEntry* entry = text_store.entries[i];
    if (!all && text_entry_is_first_person(entry)) continue;
    out += game_time(text_entry_frame(entry)) + " " + printable(reading_text(reading, text_entry_text(entry)).c_str()) + "\n";
  }
  u32 records = position_records();
  long slot = recording_slot();
  if (records > 0 || slot >= 0) {
    out += "first person: recording slot " + (slot >= 0 ? std::to_string(slot) : std::string("unknown")) +
           ", position records: " + std::to_string(records) + "\n";
  }
  return out;
}

std::string json_listing(const std::string& file, const ReadOutcome& read, const ReplayReading& reading, bool all) {
  bool found = read.status == exit_ok;
  std::string lines, records;
  for (u32 i = 0; found && i < text_store.count; ++i) {
    const TextEntry* entry = text_store.entries[i];
    std::string& list = text_entry_is_first_person(entry) ? records : lines;
    if (&list == &records && !all) continue;
    if (!list.empty()) list += ',';
    list += json_entry(entry, reading);
  }
  // A failed read never touches the store: verdict "none", read.error as the text, zero bytes,
  // empty lists and a null slot.
  long slot = found ? recording_slot() : -1;
  std::string verdict = found ? verdict_name(read.report.verdict) : "none";
  std::string verdict_text = found ? verdict_words(read.report.verdict) : read.error;
  std::string out = "{\"file\":" + json_string(file.c_str(), true) + ",\"replay\":" + facts_json(reading) +
                    ",\"verdict\":\"" + verdict + "\",\"verdict_text\":" + json_string(verdict_text.c_str()) +
                    ",\"bytes\":" + std::to_string(found ? text_store.total_size : 0) + ",\"lines\":[" + lines + "]" +
                    ",\"first_person\":{\"slot\":" + (slot >= 0 ? std::to_string(slot) : "null") +
                    ",\"position_records\":" + std::to_string(found ? position_records() : 0);
  // The first_person object opened above is still open, so records, when all is set, lands inside
  // it; the closing "}}" ends both it and the file's object.
  if (all) out += ",\"records\":[" + records + "]";
  return out + "}}\n";
}
