/*
 * Decodes replay text into UTF-8 in a given code page, guesses which page texts that are not UTF-8
 * were written in, and names or parses pages. decode_text looks up the page's table: single-byte
 * pages map each high byte through the table's high array. Double-byte pages first check the lead
 * and trail bitmaps, then the lead byte's row. UTF-8 has no table and keeps well-formed sequences
 * as they are. guess_code_page decodes each non-UTF-8 text under 949 to count Hangul, and scans
 * the raw bytes in words to weigh 1251 against 1252.
 */
#include "tools/replay_file/code_page.h"

#include "tools/replay_file/code_page_tables.h"
#include "tools/replay_file/utf8.h"

namespace {

constexpr u32 replacement = 0xFFFD;

// UTF-8 has no table; the null it returns sends decode_text to decode_utf8.
const CodePageTable* table_of(CodePage page) {
  switch (page) {
    case CodePage::cp1252:
      return &cp1252_table;
    case CodePage::cp1251:
      return &cp1251_table;
    case CodePage::cp949:
      return &cp949_table;
    case CodePage::cp932:
      return &cp932_table;
    case CodePage::cp936:
      return &cp936_table;
    case CodePage::utf8:
      break;
  }
  return nullptr;
}

// Bit byte % 8 of bits[byte / 8]: for 0x81 that is bit 1 of bits[16].
bool in_bitmap(const u8 (&bits)[32], u8 byte) { return (bits[byte / 8] >> (byte % 8) & 1) != 0; }

void decode_utf8(std::string_view bytes, std::string& out) {
  while (!bytes.empty()) {
    u32 code_point = 0;
    u32 length = utf8_sequence(bytes, &code_point);
    if (length > 0) {
      out.append(bytes.data(), length);
    } else {
      // The ill-formed bytes are skipped as one maximal subpart, which gives a single U+FFFD.
      length = utf8_ill_formed_length(bytes);
      append_utf8(out, replacement);
    }
    bytes.remove_prefix(length);
  }
}

// The code point of a lead byte and the byte after it; 0 when the page maps no such pair.
u32 pair_code_point(const CodePageTable& table, u8 lead, u8 trail) {
  // Rows start at lead byte 0x80; only bytes in the leads bitmap reach here, and those are all at
  // or above 0x80 because ASCII is handled first.
  const LeadRow& row = table.rows[lead - 0x80];
  // With first_trail 0x40, trail 0x41 reads code_points[offset + 1]; a row with first_trail above
  // last_trail rejects every trail.
  if (trail < row.first_trail || trail > row.last_trail) return 0;
  return table.code_points[row.offset + (trail - row.first_trail)];
}

void decode_with_table(std::string_view bytes, const CodePageTable& table, std::string& out) {
  for (size_t i = 0; i < bytes.size();) {
    auto byte = static_cast<u8>(bytes[i]);
    if (byte < 0x80) {
      out += static_cast<char>(byte);
      ++i;
    } else if (table.rows == nullptr || !in_bitmap(table.leads, byte)) {
      u32 code_point = table.high[byte - 0x80];
      append_utf8(out, code_point != 0 ? code_point : replacement);
      ++i;
    } else if (i + 1 < bytes.size() && in_bitmap(table.trails, static_cast<u8>(bytes[i + 1]))) {
      u32 code_point = pair_code_point(table, byte, static_cast<u8>(bytes[i + 1]));
      append_utf8(out, code_point != 0 ? code_point : replacement);
      i += 2;
    } else {
      append_utf8(out, replacement);  // the byte after it, if any, is read on its own
      ++i;
    }
  }
}

}  // namespace

bool utf8_well_formed(std::string_view bytes) {
  while (!bytes.empty()) {
    u32 code_point = 0;
    u32 length = utf8_sequence(bytes, &code_point);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::string decode_text(std::string_view bytes, CodePage page) {
  std::string out;
  out.reserve(bytes.size());
  const CodePageTable* table = table_of(page);
  if (table != nullptr) {
    decode_with_table(bytes, *table, out);
  } else {
    decode_utf8(bytes, out);
  }
  return out;
}

std::string decode_name(std::string_view bytes, CodePage fallback) {
  // Well-formed UTF-8, including plain ASCII, is never decoded again in the fallback page.
  return utf8_well_formed(bytes) ? std::string(bytes) : decode_text(bytes, fallback);
}

CodePage guess_code_page(const std::vector<std::string_view>& texts) {
  // korean holds only while no text's 949 decoding gives U+FFFD.
  bool any = false, korean = true;
  u32 hangul = 0, beyond_ascii = 0;  // characters under 949
  u32 cyrillic_words = 0, other_words = 0, lower = 0, capitals = 0;
  for (std::string_view text : texts) {
    // UTF-8 texts count toward nothing; if every text is UTF-8, any stays false and the result is
    // 1252.
    if (utf8_well_formed(text)) continue;
    any = true;
    std::string decoded = decode_text(text, CodePage::cp949);
    for (std::string_view rest = decoded; !rest.empty();) {
      u32 code_point = 0;
      u32 length = utf8_sequence(rest, &code_point);  // never 0: decode_text writes well-formed UTF-8
      // At least one byte is dropped each pass, so the scan always ends.
      rest.remove_prefix(length > 0 ? length : 1);
      if (code_point == replacement) korean = false;
      if (code_point >= 0x80) ++beyond_ascii;
      // Syllables, and the letters alone (Korean players' short names and titles use them).
      if ((code_point >= 0xAC00 && code_point <= 0xD7A3) || (code_point >= 0x3131 && code_point <= 0x318E)) ++hangul;
    }
    // A Cyrillic word is high bytes throughout; a Western one has its accented letters among
    // Latin ones. Words are runs of Latin letters and bytes above 0x7F.
    for (size_t i = 0; i < text.size();) {
      u32 latin = 0, high = 0, word_lower = 0, word_capitals = 0;
      for (; i < text.size(); ++i) {
        auto byte = static_cast<u8>(text[i]);
        bool is_latin = (byte | 0x20) >= 'a' && (byte | 0x20) <= 'z';
        if (!is_latin && byte < 0x80) break;
        latin += is_latin;
        high += byte >= 0x80;
        word_lower += byte >= 0xE0;
        word_capitals += byte >= 0xC0 && byte < 0xE0;
      }
      // Bytes CF F0 E8 give latin 0 and high 3: a Cyrillic word with 2 lower (F0, E8) and 1
      // capital (CF). A lone high byte, or high bytes mixed with Latin letters, makes an other
      // word.
      if (latin == 0 && high >= 2) {
        ++cyrillic_words, lower += word_lower, capitals += word_capitals;
      } else if (high > 0) {
        ++other_words;
      }
      // A non-empty word stops on the byte after it; the next pass finds an empty word there and
      // steps over that byte.
      if (latin + high == 0) ++i;  // a byte between words
    }
  }
  if (!any) return CodePage::cp1252;
  // Hangul must exceed half of the characters beyond ASCII: 3 of 5 passes (6 > 5), while 2 of 4
  // does not.
  if (korean && hangul * 2 > beyond_ascii) return CodePage::cp949;
  if (cyrillic_words > other_words && lower > capitals) return CodePage::cp1251;
  return CodePage::cp1252;
}

const char* code_page_name(CodePage page) {
  switch (page) {
    case CodePage::utf8:
      return "UTF-8";
    case CodePage::cp1252:
      return "1252";
    case CodePage::cp1251:
      return "1251";
    case CodePage::cp949:
      return "949";
    case CodePage::cp932:
      return "932";
    case CodePage::cp936:
      return "936";
  }
  return "?";
}

bool parse_code_page(std::string_view word, CodePage* out, bool* automatic) {
  // "auto" leaves *out as it was.
  if (word == "auto") {
    *automatic = true;
    return true;
  }
  // UTF-8 is not among these, so "UTF-8" is refused as a user's choice.
  const CodePage named[] = {CodePage::cp1252, CodePage::cp1251, CodePage::cp949, CodePage::cp932,
                            CodePage::cp936};
  for (CodePage page : named) {
    if (word == code_page_name(page)) {
      *out = page;
      *automatic = false;
      return true;
    }
  }
  return false;
}

// ASCII as it is; high bytes through the 1252 table.
u32 cp1252_code_point(u8 byte) { return byte < 0x80 ? byte : cp1252_table.high[byte - 0x80]; }
