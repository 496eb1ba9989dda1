/*
 * Reads a replay header into ReplayFacts at fixed offsets: le for little-endian numbers and field
 * for NUL-ended text. The header's size is checked first, and facts is written only on success.
 * Players come from twelve 36-byte seat records. A seat whose kind byte is neither computer nor
 * human is skipped. A long name from the names section replaces the header's short one. The name
 * helpers turn codes into words and give "" outside their tables.
 */
#include "tools/replay_file/replay_facts.h"

#include <cstring>

namespace {

// Width is 1 to 4 bytes, least significant first: bytes 0x34 0x12 with width 2 give 0x1234.
u32 le(const std::vector<u8>& bytes, u32 at, u32 width) {
  u32 value = 0;
  for (u32 i = 0; i < width; ++i) value |= static_cast<u32>(bytes[at + i]) << (8 * i);
  return value;
}

// A fixed field's text: its bytes up to the first NUL.
std::string field(const u8* bytes, u32 size) {
  const void* nul = std::memchr(bytes, 0, size);
  // Without a NUL, the whole field becomes the text.
  u32 length = nul == nullptr ? size : static_cast<u32>(static_cast<const u8*>(nul) - bytes);
  return std::string(reinterpret_cast<const char*>(bytes), length);
}

// Twelve records of 36 bytes from 0xA1 end at 0x251, where the colours begin.
constexpr u32 players_at = 0xA1, player_size = 36, colours_at = 0x251;
// Today's lobbies seat observers after the eight players.
constexpr u8 first_observer_seat = 8;

}  // namespace

bool replay_facts(const ReplaySections& sections, ReplayFacts* facts) {
  if (!sections.has_header || sections.header.size() != replay_header_size) return false;
  const std::vector<u8>& h = sections.header;
  ReplayFacts out{};
  out.engine = h[0x00];
  out.frames = le(h, 0x01, 4);
  out.start_time = le(h, 0x08, 4);
  out.title = field(h.data() + 0x18, 28);
  out.map_width = static_cast<u16>(le(h, 0x34, 2));
  out.map_height = static_cast<u16>(le(h, 0x36, 2));
  out.speed = h[0x3A];
  out.game_type = static_cast<u16>(le(h, 0x3C, 2));
  out.sub_type = static_cast<u16>(le(h, 0x3E, 2));
  out.host = field(h.data() + 0x48, 24);
  out.map = field(h.data() + 0x61, 26);
  for (u8 i = 0; i < 12; ++i) {
    const u8* p = h.data() + players_at + i * player_size;
    u8 kind = p[8];
    // A skipped seat leaves a gap, so index keeps the header position, while the order in players
    // does not.
    if (kind != static_cast<u8>(PlayerKind::computer) && kind != static_cast<u8>(PlayerKind::human)) continue;
    ReplayPlayer player{};
    player.index = i;
    player.slot_id = static_cast<u16>(p[0] | p[1] << 8);
    player.id = p[4];
    player.kind = static_cast<PlayerKind>(kind);
    player.race = p[9];
    player.team = p[10];
    player.observer = i >= first_observer_seat;
    // Only the first eight seats have colours, 4 bytes each, so observer seats get
    // replay_no_colour.
    player.colour = player.observer ? replay_no_colour : le(h, colours_at + 4u * i, 4);
    player.name = field(p + 11, 25);
    if (sections.has_names) {
      // The names section holds 96 bytes per seat, in header order; an empty long name keeps the
      // short one.
      std::string long_name = field(sections.names.data() + 96u * i, 96);
      if (!long_name.empty()) player.name = long_name;
    }
    out.players.push_back(player);
  }
  *facts = out;
  return true;
}

const char* race_name(u8 race) {
  switch (race) {
    case 0:
      return "Zerg";
    case 1:
      return "Terran";
    case 2:
      return "Protoss";
    case 6:
      return "Random";
  }
  return "";
}

const char* game_type_name(u16 type) {
  static const char* const names[] = {"",       "Custom",       "Melee",        "Free For All", "One on One",
                                      "Capture The Flag", "Greed", "Slaughter", "Sudden Death", "Ladder",
                                      "Use Map Settings", "Team Melee", "Team Free For All",
                                      "Team Capture The Flag", "", "Top vs Bottom", "Iron Man Ladder"};
  // Codes past the table, and the empty entries 0 and 14, give "".
  return type < sizeof names / sizeof names[0] ? names[type] : "";
}

const char* colour_name(u32 colour) {
  static const char* const names[] = {"Red",   "Blue",  "Teal",        "Purple", "Orange", "Brown",
                                      "White", "Yellow", "Green", "Pale Yellow", "Tan", "Azure"};
  return colour < sizeof names / sizeof names[0] ? names[colour] : "";
}

const char* speed_name(u8 speed) {
  static const char* const names[] = {"Slowest", "Slower", "Slow", "Normal", "Fast", "Faster", "Fastest"};
  return speed < sizeof names / sizeof names[0] ? names[speed] : "";
}

const char* engine_name(u8 engine) {
  return engine == 0 ? "StarCraft" : engine == 1 ? "Brood War" : "";
}
