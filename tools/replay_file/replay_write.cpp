/*
 * Builds a replay file in the imploded format from a ReplayPlan. The 633-byte header starts
 * zero-filled and is then written at fixed offsets as little-endian integers and as text cut to
 * fit its field. The file is the id, then the header, then the commands and the map, each behind a
 * four-byte section that holds its length. Every section goes through append_section, which stores
 * its chunks uncompressed.
 */
#include "tools/replay_file/replay_write.h"

#include <algorithm>
#include <cstring>

#include "tools/replay_file/crc32.h"

namespace {

void append_u32(std::string& out, u32 value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>(value >> (8 * i));
}

// Writes value little-endian in width bytes; the vector must already hold at + width bytes.
void put(std::vector<u8>& bytes, u32 at, u32 value, u32 width) {
  for (u32 i = 0; i < width; ++i) bytes[at + i] = static_cast<u8>(value >> (8 * i));
}

// Copies at most field - 1 bytes, so in the zero-filled header the field's last byte stays 0 and
// ends the text: a 30-byte title in the 28-byte field keeps 27.
void put_text(std::vector<u8>& bytes, u32 at, const std::string& text, u32 field) {
  std::memcpy(bytes.data() + at, text.data(), std::min<std::size_t>(text.size(), field - 1));
}

// One section: its checksum, the count of chunks and each chunk stored.
void append_section(std::string& out, const std::vector<u8>& bytes) {
  // A section of no bytes is left out, so empty commands still get their length section, holding
  // 0, but no section of their own.
  if (bytes.empty()) return;
  u32 size = static_cast<u32>(bytes.size());
  append_u32(out, crc32_of(bytes.data(), size) ^ 0xFFFFFFFFu);
  // Chunk count rounded up: 8192 bytes make 1 and 8193 make 2; size is at least 1 here, so size -
  // 1 cannot wrap.
  append_u32(out, (size - 1) / replay_chunk_size + 1);
  for (u32 at = 0; at < size; at += replay_chunk_size) {
    u32 length = std::min(replay_chunk_size, size - at);
    append_u32(out, length);
    out.append(reinterpret_cast<const char*>(bytes.data() + at), length);
  }
}

void append_length_and_section(std::string& out, const std::vector<u8>& bytes) {
  std::vector<u8> length(4);
  put(length, 0, static_cast<u32>(bytes.size()), 4);
  append_section(out, length);
  append_section(out, bytes);
}

void append_chk(std::vector<u8>& chk, const char* tag, const std::vector<u8>& data) {
  chk.insert(chk.end(), tag, tag + 4);
  std::vector<u8> size(4);
  put(size, 0, static_cast<u32>(data.size()), 4);
  chk.insert(chk.end(), size.begin(), size.end());
  chk.insert(chk.end(), data.begin(), data.end());
}

std::vector<u8> small_chk(u16 width, u16 height) {
  std::vector<u8> chk, version(2), dimensions(4);
  put(version, 0, 205, 2);  // Brood War
  put(dimensions, 0, width, 2);
  put(dimensions, 2, height, 2);
  append_chk(chk, "VER ", version);
  append_chk(chk, "DIM ", dimensions);
  return chk;
}

}  // namespace

std::string replay_file_bytes(const ReplayPlan& plan) {
  std::vector<u8> header(replay_header_size, 0);
  header[0x00] = 1;  // Brood War
  put(header, 0x01, plan.frames, 4);
  put(header, 0x08, plan.start_time, 4);
  std::memcpy(header.data() + 0x0C, plan.spare.data(), plan.spare.size());
  put_text(header, 0x18, plan.title, 28);
  put(header, 0x34, plan.map_width, 2);
  put(header, 0x36, plan.map_height, 2);
  header[0x39] = 8;
  header[0x3A] = 6;  // fastest
  put(header, 0x3C, plan.game_type, 2);
  put(header, 0x3E, 1, 2);
  // The host is the first player whose kind is not none, or no name when no seat is taken.
  auto host = std::find_if(plan.players.begin(), plan.players.end(),
                           [](const ReplayPlanPlayer& p) { return p.kind != PlayerKind::none; });
  put_text(header, 0x48, host == plan.players.end() ? std::string() : host->name, 24);
  put_text(header, 0x61, plan.map, 26);
  // Twelve 36-byte slots from 0xA1, ending at 0x251 where the colours start; an empty slot gets
  // 0xFF where a seated one gets its index.
  for (u32 i = 0; i < 12; ++i) {
    u32 at = 0xA1 + 36 * i;
    put(header, at, i < 8 ? i : 0, 2);
    bool seated = i < plan.players.size() && plan.players[i].kind != PlayerKind::none;
    header[at + 4] = seated ? static_cast<u8>(i) : 0xFF;
    if (!seated) continue;
    const ReplayPlanPlayer& p = plan.players[i];
    header[at + 8] = static_cast<u8>(p.kind);
    header[at + 9] = p.race;
    header[at + 10] = p.team;
    put_text(header, at + 11, p.name, 25);
  }
  // Seats beyond the plan's players take their own index as their colour.
  for (u32 i = 0; i < 8; ++i) put(header, 0x251 + 4 * i, i < plan.players.size() ? plan.players[i].colour : i, 4);

  std::string out;
  append_section(out, {'r', 'e', 'R', 'S'});
  append_section(out, header);
  append_length_and_section(out, plan.commands);
  append_length_and_section(out, plan.map_data.empty() ? small_chk(plan.map_width, plan.map_height) : plan.map_data);
  return out;
}
