/*
 * Maps chat colour bytes and player indices to "#rrggbb" strings from two fixed tables, and writes
 * both tables as one JSON object for the web page. Lookups scan or bounds-check those tables and
 * give null for anything outside them.
 */
#include "tools/velkor-rwt/game_colours.h"

namespace {

struct ByteColour {
  u8 byte;
  const char* rgb;
};

// Text colours of the game's font palette; the bytes in between lay out text (tab, line feed,
// alignment) or hide it and are no colours.
constexpr ByteColour text_colours[] = {
    {0x01, "#b8b8e8"}, {0x02, "#b8b8e8"}, {0x03, "#dcdc3c"}, {0x04, "#ffffff"}, {0x05, "#848484"},
    {0x06, "#c81818"}, {0x07, "#10fc18"}, {0x08, "#f40404"}, {0x0E, "#0c48cc"}, {0x0F, "#2cb494"},
    {0x10, "#88409c"}, {0x11, "#f88c14"}, {0x15, "#703014"}, {0x16, "#cce0d0"}, {0x17, "#fcfc38"},
    {0x18, "#088008"}, {0x19, "#fcfc7c"}, {0x1B, "#ecc4b0"}, {0x1C, "#4068d4"}, {0x1D, "#74a47c"},
    {0x1E, "#9090b8"}, {0x1F, "#00e4fc"},
};

constexpr const char* player_colours[] = {"#f40404", "#0c48cc", "#2cb494", "#88409c", "#f88c14", "#703014",
                                          "#cce0d0", "#fcfc38", "#088008", "#fcfc7c", "#ecc4b0", "#4068d4"};

}  // namespace

const char* text_colour(u8 byte) {
  // A linear scan over the 22 entries; a byte not listed, such as 0x09, falls through to null.
  for (const ByteColour& c : text_colours)
    if (c.byte == byte) return c.rgb;
  return nullptr;
}

const char* player_colour(u32 index) {
  // The table has 12 entries, so an index of 12 or more gives null.
  return index < sizeof player_colours / sizeof player_colours[0] ? player_colours[index] : nullptr;
}

std::string colours_json() {
  std::string out = "{\"text\":{";
  for (const ByteColour& c : text_colours) {
    // A comma goes before every entry but the first, since '{' ends the text only before the first
    // key. Keys are decimal, so byte 0x0E is written as "14".
    if (out.back() != '{') out += ",";
    out += '"';
    out += std::to_string(c.byte);
    out += "\":\"";
    out += c.rgb;
    out += '"';
  }
  out += "},\"players\":[";
  for (const char* rgb : player_colours) {
    // The same comma rule for the array, keyed on its opening '['.
    if (out.back() != '[') out += ",";
    out += '"';
    out += rgb;
    out += '"';
  }
  return out + "]}";
}
