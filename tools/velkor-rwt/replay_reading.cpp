/*
 * Builds a ReplayReading from a file's bytes and answers questions about it. The game's sections
 * and facts are read first; the code page is picked only once the text store holds the section.
 * The remaining functions turn the sections' fault and format into statuses and words, and decode
 * replay text with the chosen page.
 */
#include "tools/velkor-rwt/replay_reading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "replay/text_store.h"

ReplayReading read_replay_reading(const std::string& bytes) {
  ReplayReading out;
  out.sections = read_replay_sections(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()));
  out.has_facts = replay_facts(out.sections, &out.facts);
  // Activity is derived from the facts, so it is read only when they are.
  if (out.has_facts) out.activity = replay_activity(out.sections, out.facts);
  return out;
}

void reading_choose_page(ReplayReading& reading, const CodeChoice& choice) {
  std::vector<std::string_view> texts;
  if (reading.has_facts) {
    texts.push_back(reading.facts.title);
    texts.push_back(reading.facts.map);
    texts.push_back(reading.facts.host);
    for (const ReplayPlayer& player : reading.facts.players) texts.push_back(player.name);
  }
  // Reads the global text store, so it must already hold the section's entries; first-person
  // entries are left out of the vote.
  for (u32 i = 0; i < text_store.count; ++i) {
    const TextEntry* entry = text_store.entries[i];
    if (!text_entry_is_first_person(entry)) texts.push_back(text_entry_text(entry));
  }
  std::vector<std::string_view> legacy;
  for (std::string_view text : texts)
    if (!utf8_well_formed(text)) legacy.push_back(text);
  reading.any_legacy_text = !legacy.empty();
  // page_guessed is set whenever the choice is automatic, even when no text was legacy.
  reading.page_guessed = choice.automatic;
  if (!choice.automatic) {
    reading.page = choice.page;
    return;
  }
  // Each text votes with its own guess, so that a Western chat line does not turn the Korean
  // names of its replay into Western letters; a tie goes to the guess over all of them.
  CodePage all = guess_code_page(legacy);
  const CodePage pages[] = {CodePage::cp949, CodePage::cp1251, CodePage::cp1252};
  u32 votes[3] = {};
  for (std::string_view text : legacy) {
    CodePage own = guess_code_page({text});
    for (u32 i = 0; i < 3; ++i) votes[i] += own == pages[i] ? 1 : 0;
  }
  u32 best = 0;
  while (best < 2 && pages[best] != all) ++best;
  // Only a strictly larger count moves best, so a tie keeps the overall guess. For votes {2,1,2}
  // with an overall guess of cp1252, cp949's 2 is not larger, so cp1252 stays; for votes {3,1,0}
  // it becomes cp949.
  for (u32 i = 0; i < 3; ++i)
    if (votes[i] > votes[best]) best = i;
  reading.page = pages[best];
}

bool reading_whole(const ReplayReading& reading) {
  return reading.sections.fault == ReplayFault::none;
}

int reading_status(const ReplayReading& reading, const ReadOutcome& text) {
  bool edited = text.status == exit_ok && text.report.verdict == RwtVerdict::bad;
  // A replay that is not whole gives exit_not_replay unless its section read with a bad verdict.
  // In that case exit_ok comes through, so the bad verdict is what gets reported.
  return reading_whole(reading) || edited ? text.status : exit_not_replay;
}

bool reading_newer_format(const ReplayReading& reading) {
  return reading.sections.format == ReplayFormat::zlib;
}

std::string reading_word(const ReplayReading& reading) {
  const ReplaySections& s = reading.sections;
  // Picks the plural or singular verb for the faulty part's name.
  bool plural = replay_part_plural(s.fault_in);
  std::string word;
  switch (s.fault) {
    case ReplayFault::none:
      // An empty word marks a whole replay of the older format, which callers such as
      // embed_command take as permission.
      return s.format == ReplayFormat::zlib ? "newer format (1.21 or later), no Velkor section possible" : "";
    case ReplayFault::not_replay:
      return "not a replay";
    case ReplayFault::cut_short:
      word = "cut short (the file ends in ";
      word += replay_part_name(s.fault_in);
      return word += ")";
    case ReplayFault::damaged:
      word = "damaged replay (";
      word += replay_part_name(s.fault_in);
      if (!s.fault_detail.empty()) return word += ": " + s.fault_detail + ")";
      return word += plural ? " do not unpack or fail their checksum)" : " does not unpack or fails its checksum)";
    case ReplayFault::too_large:
      word = "damaged replay (";
      word += replay_part_name(s.fault_in);
      return word += plural ? " declare more bytes than a game writes)" : " declares more bytes than a game writes)";
  }
  // Reached only for a fault value the switch does not name; word is still empty then.
  return word;
}

std::string reading_text(const ReplayReading& reading, const std::string& bytes) {
  std::string text = decode_name(bytes, reading.page);
  // A guessed double-byte page that a text does not fit (a lone Western letter among Korean
  // names): that text is read as the Western page instead of losing its letters.
  if (reading.page_guessed && reading.page == CodePage::cp949 && text.find("\xEF\xBF\xBD") != std::string::npos &&
      !utf8_well_formed(bytes))
    return decode_text(bytes, CodePage::cp1252);
  return text;
}

std::string read_file_bytes(const std::string& path, std::string* bytes) {
  bytes->clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return std::string("cannot open: ") + std::strerror(errno);
  char buffer[65536];
  std::string error;
  for (;;) {
    std::size_t got = std::fread(buffer, 1, sizeof buffer, file);
    // The limit is checked before appending. A file of exactly replay_file_limit bytes (134217728)
    // is taken, and one byte more is refused.
    if (bytes->size() + got > replay_file_limit) {
      // Appended piece by piece: MinGW's GCC misreads a chain of string additions (-Wrestrict).
      error = "larger than ";
      // Shifting by 20 turns the byte limit into whole megabytes, 128 here.
      error += std::to_string(replay_file_limit >> 20);
      error += " MB: not a replay";
      break;
    }
    bytes->append(buffer, got);
    // A short read means end of file or an error; ferror tells which.
    if (got < sizeof buffer) {
      if (std::ferror(file)) error = "cannot read the file";
      break;
    }
  }
  std::fclose(file);
  // On any error the caller gets no partial bytes.
  if (!error.empty()) bytes->clear();
  return error;
}
