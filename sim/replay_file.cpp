#include "sim/replay_file.h"

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "tools/replay_file/replay_facts.h"
#include "tools/replay_file/replay_sections.h"
#include "tools/replay_file/replay_write.h"

namespace sim {

namespace {

constexpr u32 block_head = 5;  // u32 frame, u8 size
constexpr u32 block_room = 255;
constexpr u32 spare_at = 0x0C;  // ReplayPlan::spare in the header

void put32(std::vector<u8>& out, u32 value) {
  for (u32 i = 0; i < 4; ++i) out.push_back(static_cast<u8>(value >> (8 * i)));
}

u32 get32(const u8* in) {
  return static_cast<u32>(in[0]) | static_cast<u32>(in[1]) << 8 | static_cast<u32>(in[2]) << 16 |
         static_cast<u32>(in[3]) << 24;
}

// The game's command stream: frame blocks of u32 frame, u8 size and that many bytes, each
// command in them its player's slot byte and then the command. The stand-in writes one command
// a block, since it knows no command's length to tell two of a block apart when it reads them.
bool command_stream(const std::vector<ReplayCommand>& commands, std::vector<u8>* out) {
  for (const ReplayCommand& command : commands) {
    if (command.bytes.empty() || command.bytes.size() + 1 > block_room) return false;
    put32(*out, command.frame);
    out->push_back(static_cast<u8>(command.bytes.size() + 1));
    out->push_back(static_cast<u8>(command.slot));
    out->insert(out->end(), command.bytes.begin(), command.bytes.end());
  }
  return true;
}

// Blocks up to the first that does not fit the stream or holds no command of one of the eight
// players.
std::vector<ReplayCommand> read_commands(const std::vector<u8>& stream) {
  std::vector<ReplayCommand> commands;
  for (std::size_t at = 0; at + block_head <= stream.size();) {
    u32 size = stream[at + 4];
    if (size < 2 || at + block_head + size > stream.size() || stream[at + block_head] > 7) break;
    const u8* command = stream.data() + at + block_head + 1;
    commands.push_back(
        {get32(stream.data() + at), stream[at + block_head], std::vector<u8>(command, command + size - 1)});
    at += block_head + size;
  }
  return commands;
}

ReplayPlan plan_of(const ReplayFile& replay) {
  ReplayPlan plan;
  plan.frames = replay.frames;
  // The seats up to the last player taken: each slot in the seat of its number with its id
  // (a slot's id in the stand-in's games), an empty slot's seat left empty as the game leaves it.
  u32 seats = 0;
  for (u32 slot = 0; slot < 8; ++slot)
    if (replay.players[slot].id != replay_no_player) seats = slot + 1;
  for (u32 slot = 0; slot < seats; ++slot) {
    const ReplayPlayer& player = replay.players[slot];
    bool seated = player.id != replay_no_player;
    // Terrans of one team, in the colour of their slot: the stand-in knows no more of them.
    plan.players.push_back(
        {seated ? player.name : std::string(), 1, 1, seated ? PlayerKind::human : PlayerKind::none, slot});
  }
  // The player who saved the replay is the stand-in's own: it goes into header bytes that no
  // reader gives a meaning, so that the replay stays one the game could have written.
  for (u32 i = 0; i < 4; ++i) plan.spare[i] = static_cast<u8>(replay.saved_by_slot >> (8 * i));
  return plan;
}

}  // namespace

bool replay_write(const std::string& path, const ReplayFile& replay) {
  ReplayPlan plan = plan_of(replay);
  if (!command_stream(replay.commands, &plan.commands)) return false;
  std::string bytes = replay_file_bytes(plan);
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
  // What follows the game's sections (the plugin's text) is no concern of the game's reader.
  ReplaySections sections = read_replay_sections(bytes.data(), static_cast<u32>(bytes.size()));
  ReplayFacts facts{};
  if (sections.fault != ReplayFault::none || !sections.has_commands || !replay_facts(sections, &facts)) return false;
  *replay = ReplayFile{};
  replay->frames = facts.frames;
  for (u32 i = 0; i < 4; ++i) replay->saved_by_slot |= static_cast<u32>(sections.header[spare_at + i]) << (8 * i);
  for (const ::ReplayPlayer& player : facts.players)
    if (player.index < 8) replay->players[player.index] = {player.id, player.name};
  replay->commands = read_commands(sections.commands);
  return true;
}

}  // namespace sim
