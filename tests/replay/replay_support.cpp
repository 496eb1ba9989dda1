#include "tests/replay/replay_support.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/game_map.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "platform/standin/stand_in.h"
#include "replay/rwt_integrity.h"
#include "replay/text_store.h"
#include "state/settings.h"
#include "tests/support/fake_game.h"

namespace rwt_test {

// Low byte first: 0x01020304 becomes 04 03 02 01.
std::string le32(u32 value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string entry(u32 frame, const std::string& text) { return le32(frame) + text + std::string(1, '\0'); }

std::string footer(u32 size, u32 tag, u32 version, u32 magic) {
  return le32(size) + le32(tag) + le32(version) + le32(magic);
}

std::string section(const std::string& data, u32 tag, u32 version) {
  // The footer's size counts only data, not the 16 leading zeros or the footer.
  return std::string(16, '\0') + data + footer(static_cast<u32>(data.size()), tag, version);
}

std::string block_for(const std::string& replay, const std::string& payload) {
  u8 header[512] = {};
  // A replay shorter than 512 bytes leaves the rest of the header zero.
  for (std::size_t i = 0; i < 512 && i < replay.size(); ++i) header[i] = static_cast<u8>(replay[i]);
  IntegrityBlock block =
      rwt_integrity_compute(header, reinterpret_cast<const u8*>(payload.data()), static_cast<u32>(payload.size()));
  return le32(block.w[0]) + le32(block.w[1]) + le32(block.w[2]) + le32(block.w[3]);
}

std::string replay_bytes(std::size_t size, u32 seed) {
  std::string bytes(size, '\0');
  // Seed 0 starts the state at 1 rather than 0. The same size and seed always give the same bytes.
  u32 x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

std::string fixture_replay() {
  // If the file cannot be opened, nothing is copied and the result is empty.
  std::ifstream in(VELKOR_FIXTURES_DIR "/public-replay-1.rep", std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void ReplayTest::SetUp() {
  game_space_reset();
  stand_in::reset();
  chat_queue_init();
  chat_queue_drain();
  fake_game().calls.clear();
  std::snprintf(log_path, sizeof log_path, "%s", dir.file("velkor-debug.txt").c_str());
  std::snprintf(game_directory, sizeof game_directory, "%s\\", dir.path().c_str());
  // Writing the placeholder creates maps/replays, which the code under test does not create
  // itself.
  dir.write("maps/replays/.keep", "");
  log_enabled = 1;
  patches_installed = 1;
  game::game_state.set(3);
  rwtrecord = 1;
  rwtplay = 1;
  fprecord = 0;
  text_store_reset();
}

void ReplayTest::TearDown() {
  chat_queue_drain();
  patches_installed = 0;
  log_enabled = 0;
  rwtrecord = 0;
  rwtplay = 0;
  fprecord = 0;
  text_store_reset();
}

std::vector<std::string> ReplayTest::shown() {
  // Draining first delivers queued lines to the fake game; clearing afterwards makes the next call
  // return only newer lines.
  chat_queue_drain();
  std::vector<std::string> lines = fake_game().printed();
  fake_game().calls.clear();
  return lines;
}

std::string ReplayTest::log() const { return dir.read("velkor-debug.txt"); }

std::string ReplayTest::replay_file(const std::string& name) const { return dir.file("maps/replays/" + name); }

void ReplayTest::write_replay(const std::string& name, const std::string& bytes) const {
  dir.write("maps/replays/" + name, bytes);
}

std::string ReplayTest::read_replay(const std::string& name) const { return dir.read("maps/replays/" + name); }

}  // namespace rwt_test
