#include "tools/replay_file/replay_sections.h"

#include <cstring>

#include "tools/replay_file/crc32.h"
#include "tools/replay_file/replay_commands.h"
#include "tools/replay_file/unpack.h"

namespace {

struct Cursor {
  const u8* bytes;
  u32 size;
  u32 at;
};

bool take_u32(Cursor& in, u32* value) {
  if (in.size - in.at < 4) return false;
  *value = static_cast<u32>(in.bytes[in.at]) | static_cast<u32>(in.bytes[in.at + 1]) << 8 |
           static_cast<u32>(in.bytes[in.at + 2]) << 16 | static_cast<u32>(in.bytes[in.at + 3]) << 24;
  in.at += 4;
  return true;
}

u32 u32_at(const std::vector<u8>& bytes) {
  return static_cast<u32>(bytes[0]) | static_cast<u32>(bytes[1]) << 8 | static_cast<u32>(bytes[2]) << 16 |
         static_cast<u32>(bytes[3]) << 24;
}

// Reads one section of `size` bytes at the cursor into out. The bytes grow chunk by chunk, so a
// section that declares much and holds little costs what it holds.
ReplayFault read_section(Cursor& in, ReplayFormat format, u32 size, std::vector<u8>& out) {
  out.clear();
  if (size == 0) return ReplayFault::none;
  u32 checksum = 0, chunks = 0;
  if (!take_u32(in, &checksum) || !take_u32(in, &chunks)) return ReplayFault::cut_short;
  if (chunks != (size - 1) / replay_chunk_size + 1) return ReplayFault::damaged;
  u8 part[replay_chunk_size];
  while (out.size() < size) {
    u32 want = size - static_cast<u32>(out.size());
    if (want > replay_chunk_size) want = replay_chunk_size;
    u32 length = 0;
    if (!take_u32(in, &length)) return ReplayFault::cut_short;
    if (in.size - in.at < length) return ReplayFault::cut_short;
    const u8* chunk = in.bytes + in.at;
    in.at += length;
    if (length == want) {
      out.insert(out.end(), chunk, chunk + length);
      continue;
    }
    bool zlib = format == ReplayFormat::zlib && length > 0 && chunk[0] == 0x78;
    Unpacked got = zlib ? inflate_zlib(chunk, length, part, want) : explode(chunk, length, part, want);
    if (got.result != Unpack::ok || got.size != want) return ReplayFault::damaged;
    out.insert(out.end(), part, part + want);
  }
  if ((crc32_of(out.data(), size) ^ 0xFFFFFFFFu) != checksum) return ReplayFault::damaged;
  return ReplayFault::none;
}

bool fail(ReplaySections& r, ReplayFault fault, ReplayPart part, u32 offset) {
  r.fault = fault;
  r.fault_in = part;
  r.fault_offset = offset;
  return false;
}

// One section of a known part; false (with the fault noted) when it cannot be read.
bool read_part(ReplaySections& r, Cursor& in, ReplayPart part, u32 size, std::vector<u8>& out) {
  u32 start = in.at;
  ReplayFault fault = read_section(in, r.format, size, out);
  if (fault != ReplayFault::none) return fail(r, fault, part, start);
  return true;
}

// The 4-byte section that gives the next part's length, checked against that part's limit.
bool read_length(ReplaySections& r, Cursor& in, ReplayPart length_part, ReplayPart part, u32 limit, u32* length) {
  std::vector<u8> bytes;
  if (!read_part(r, in, length_part, 4, bytes)) return false;
  *length = u32_at(bytes);
  if (*length > limit) return fail(r, ReplayFault::too_large, part, in.at);
  return true;
}

bool printable_tag(const u8* tag) {
  for (int i = 0; i < 4; ++i)
    if (tag[i] < 0x20 || tag[i] > 0x7E) return false;
  return true;
}

// The tagged sections from the cursor on, as long as they fit the file.
void read_tagged(ReplaySections& r, Cursor& in) {
  while (in.size - in.at >= 8 && printable_tag(in.bytes + in.at)) {
    Cursor peek = in;
    peek.at += 4;
    u32 size = 0;
    take_u32(peek, &size);
    if (size > in.size - peek.at) break;
    ReplayTagged tagged{};
    std::memcpy(tagged.tag.data(), in.bytes + in.at, 4);
    tagged.size = size;
    r.tagged.push_back(tagged);
    in.at = peek.at + size;
  }
}

}  // namespace

const char* replay_part_name(ReplayPart part) {
  switch (part) {
    case ReplayPart::id:
      return "the id";
    case ReplayPart::header:
      return "the header";
    case ReplayPart::commands_length:
      return "the commands' length";
    case ReplayPart::commands:
      return "the commands";
    case ReplayPart::map_length:
      return "the map's length";
    case ReplayPart::map:
      return "the map";
    case ReplayPart::names:
      return "the player names";
    case ReplayPart::tagged:
      return "the tagged sections";
  }
  return "";
}

bool replay_part_plural(ReplayPart part) {
  return part == ReplayPart::commands || part == ReplayPart::names || part == ReplayPart::tagged;
}

ReplaySections read_replay_sections(const u8* bytes, u32 size) {
  ReplaySections r;
  Cursor in{bytes, size, 0};
  // The id is never compressed: checksum, one chunk of 4 bytes, the 4 letters.
  static const u8 id_lead[] = {1, 0, 0, 0, 4, 0, 0, 0};
  if (size < 16 || std::memcmp(bytes + 4, id_lead, sizeof id_lead) != 0) {
    fail(r, ReplayFault::not_replay, ReplayPart::id, 0);
    return r;
  }
  if (std::memcmp(bytes + 12, "reRS", 4) == 0) {
    r.format = ReplayFormat::imploded;
  } else if (std::memcmp(bytes + 12, "seRS", 4) == 0) {
    r.format = ReplayFormat::zlib;
  } else {
    fail(r, ReplayFault::not_replay, ReplayPart::id, 0);
    return r;
  }
  std::vector<u8> id;
  if (!read_part(r, in, ReplayPart::id, 4, id)) {
    // Letters at the right place whose checksum does not match: some other file.
    r.fault = ReplayFault::not_replay;
    r.format = ReplayFormat::unknown;
    return r;
  }
  // From 1.21 the id is followed by where the tagged sections start.
  u32 tagged_start = 0;
  if (r.format == ReplayFormat::zlib && !take_u32(in, &tagged_start)) {
    fail(r, ReplayFault::cut_short, ReplayPart::header, in.at);
    return r;
  }
  r.end = in.at;
  if (!read_part(r, in, ReplayPart::header, replay_header_size, r.header)) return r;
  r.has_header = true;
  r.end = in.at;
  u32 length = 0;
  if (!read_length(r, in, ReplayPart::commands_length, ReplayPart::commands, replay_commands_limit, &length)) return r;
  u32 commands_at = in.at;
  if (!read_part(r, in, ReplayPart::commands, length, r.commands)) return r;
  r.has_commands = true;
  CommandWalk walk = walk_commands(r.commands);
  if (walk.fault != CommandFault::none) {
    r.fault_detail = std::string(command_fault_words(walk.fault)) + " (at byte " + std::to_string(walk.offset) + ")";
    fail(r, ReplayFault::damaged, ReplayPart::commands, commands_at);
    return r;
  }
  r.end = in.at;
  if (!read_length(r, in, ReplayPart::map_length, ReplayPart::map, replay_map_limit, &length)) return r;
  if (!read_part(r, in, ReplayPart::map, length, r.map)) return r;
  r.has_map = true;
  r.end = in.at;
  // The long player names (1.18 and later): a section of their own after the map. A 1.21 file
  // says where its tagged sections start; older ones end here unless the next bytes are one.
  if (r.format == ReplayFormat::zlib && tagged_start > in.at && tagged_start <= size) {
    Cursor names = in;
    if (!read_part(r, names, ReplayPart::names, replay_names_size, r.names)) return r;
    r.has_names = true;
    in.at = tagged_start;
  } else if (size - in.at >= 12) {
    Cursor names = in;
    if (read_section(names, r.format, replay_names_size, r.names) == ReplayFault::none) {
      r.has_names = true;
      in.at = names.at;
    } else {
      r.names.clear();
    }
  }
  read_tagged(r, in);
  r.end = in.at;
  return r;
}
