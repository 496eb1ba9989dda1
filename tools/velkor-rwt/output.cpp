#include "tools/velkor-rwt/output.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "replay/export_format.h"
#include "replay/text_store.h"
#include "tools/replay_file/utf8.h"

std::string game_time(u32 frame) {
  char time[game_time_size];
  format_game_time(time, frame);
  return std::string(time, game_time_size - 2);  // without the trailing space
}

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

std::string json_entry(const TextEntry* entry) {
  u32 frame = text_entry_frame(entry);
  return "{\"frame\":" + std::to_string(frame) + ",\"time\":\"" + game_time(frame) +
         "\",\"text\":" + json_string(text_entry_text(entry)) + "}";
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
  return static_cast<unsigned char>(text[0]) < 0x20 ? text + 1 : text;
}

std::string printable(const char* text) {
  std::string out;
  for (const char* p = text; *p != '\0'; ++p) {
    auto c = static_cast<unsigned char>(*p);
    if (c < 0x20 || c == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      out += escaped;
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

std::string text_listing(RwtVerdict verdict, bool all) {
  std::string out = std::string(verdict_words(verdict)) + "\n";
  for (u32 i = 0; i < text_store.count; ++i) {
    const TextEntry* entry = text_store.entries[i];
    if (!all && text_entry_is_first_person(entry)) continue;
    out += game_time(text_entry_frame(entry)) + " " + printable(text_entry_text(entry)) + "\n";
  }
  u32 records = position_records();
  long slot = recording_slot();
  if (records > 0 || slot >= 0) {
    out += "first person: recording slot " + (slot >= 0 ? std::to_string(slot) : std::string("unknown")) +
           ", position records: " + std::to_string(records) + "\n";
  }
  return out;
}

std::string json_listing(const std::string& file, const RwtReadReport& report, bool all) {
  std::string lines, records;
  for (u32 i = 0; i < text_store.count; ++i) {
    const TextEntry* entry = text_store.entries[i];
    std::string& list = text_entry_is_first_person(entry) ? records : lines;
    if (&list == &records && !all) continue;
    if (!list.empty()) list += ',';
    list += json_entry(entry);
  }
  long slot = recording_slot();
  std::string out = "{\"file\":" + json_string(file.c_str(), true) + ",\"verdict\":\"" + verdict_name(report.verdict) +
                    "\",\"verdict_text\":" + json_string(verdict_words(report.verdict)) +
                    ",\"bytes\":" + std::to_string(text_store.total_size) + ",\"lines\":[" + lines + "]" +
                    ",\"first_person\":{\"slot\":" + (slot >= 0 ? std::to_string(slot) : "null") +
                    ",\"position_records\":" + std::to_string(position_records());
  if (all) out += ",\"records\":[" + records + "]";
  return out + "}}\n";
}
