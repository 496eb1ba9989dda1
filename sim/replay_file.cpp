#include "sim/replay_file.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace sim {

namespace {

constexpr char magic[8] = {'S', 'C', 'S', 'I', 'M', 'R', 'E', 'P'};
constexpr u32 player_record = 28;  // u32 id, then the name in 24 bytes
constexpr u32 players_at = 16;

void put32(std::vector<u8>& out, u32 at, u32 value) { std::memcpy(out.data() + at, &value, 4); }
u32 get32(const std::vector<u8>& in, u32 at) {
  u32 value;
  std::memcpy(&value, in.data() + at, 4);
  return value;
}

}  // namespace

bool replay_write(const std::string& path, const ReplayFile& replay) {
  std::vector<u8> bytes(replay_header_size, 0);
  std::memcpy(bytes.data(), magic, sizeof magic);
  put32(bytes, 8, replay.frames);
  put32(bytes, 12, replay.saved_by_slot);
  for (u32 slot = 0; slot < 8; ++slot) {
    u32 at = players_at + slot * player_record;
    put32(bytes, at, replay.players[slot].id);
    std::strncpy(reinterpret_cast<char*>(bytes.data() + at + 4), replay.players[slot].name.c_str(), 23);
  }
  // The rest of the header is the game's own data: varied, so that the check block covers it.
  for (u32 i = players_at + 8 * player_record; i < replay_header_size; ++i)
    bytes[i] = static_cast<u8>(i * 31 + replay.frames);
  for (const ReplayCommand& command : replay.commands) {
    u8 head[6];
    std::memcpy(head, &command.frame, 4);
    head[4] = static_cast<u8>(command.slot);
    head[5] = static_cast<u8>(command.bytes.size());
    bytes.insert(bytes.end(), head, head + 6);
    bytes.insert(bytes.end(), command.bytes.begin(), command.bytes.end());
  }
  std::FILE* file = plat::file_open(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && written;
}

bool replay_read(const std::string& path, ReplayFile* replay) {
  std::FILE* file = plat::file_open(path.c_str(), "rb");
  if (file == nullptr) return false;
  std::vector<u8> bytes;
  u8 chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(file);
  if (bytes.size() < replay_header_size || std::memcmp(bytes.data(), magic, sizeof magic) != 0) return false;
  *replay = ReplayFile{};
  replay->frames = get32(bytes, 8);
  replay->saved_by_slot = get32(bytes, 12);
  for (u32 slot = 0; slot < 8; ++slot) {
    u32 at = players_at + slot * player_record;
    replay->players[slot].id = get32(bytes, at);
    replay->players[slot].name.assign(reinterpret_cast<const char*>(bytes.data() + at + 4), strnlen(reinterpret_cast<const char*>(bytes.data() + at + 4), 24));
  }
  // Command blocks, up to whatever follows them (a text section, say).
  for (std::size_t at = replay_header_size; at + 6 <= bytes.size();) {
    ReplayCommand command;
    std::memcpy(&command.frame, bytes.data() + at, 4);
    command.slot = bytes[at + 4];
    std::size_t size = bytes[at + 5];
    if (command.slot > 7 || size == 0 || at + 6 + size > bytes.size() || command.frame > replay->frames) break;
    command.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 6),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + 6 + size));
    replay->commands.push_back(std::move(command));
    at += 6 + size;
  }
  return true;
}

}  // namespace sim
