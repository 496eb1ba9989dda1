#pragma once
// Shared helpers of the replay tests: section bytes built by hand (independently of the code
// under test), and a fixture with a game folder, the print queue and the debug log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/types.h"
#include "tests/support/temp_dir.h"

namespace rwt_test {

std::string le32(u32 value);
// An entry as stored: the frame in 4 little-endian bytes, the text, a NUL.
std::string entry(u32 frame, const std::string& text);
std::string footer(u32 size, u32 tag = 0x52575420, u32 version = 7, u32 magic = 0x28071982);
// 16 zero bytes, data (payload and check block), footer with size data.size().
std::string section(const std::string& data, u32 tag = 0x52575420, u32 version = 7);
// The check block of the code under test as bytes, for files whose verdict should be good.
std::string block_for(const std::string& replay, const std::string& payload);
std::string replay_bytes(std::size_t size, u32 seed);  // a stand-in for the game's bytes
std::string fixture_replay();                          // the real replay of the fixtures folder

// In a game (printing goes through the queue), logging into a temporary folder that is also
// the game's folder, with maps\replays\ in it. Recording on, playing on, first person off.
class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::vector<std::string> shown();  // lines shown in the game since the last call
  std::string log() const;           // the debug log so far
  std::string replay_file(const std::string& name) const;  // host path in maps/replays
  void write_replay(const std::string& name, const std::string& bytes) const;
  std::string read_replay(const std::string& name) const;

  TempDir dir;
};

}  // namespace rwt_test
