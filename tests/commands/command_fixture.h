#pragma once
// A game folder of its own, the settings at their defaults, and the plugin's printed lines
// as the player sees them: in a game through the frame's queue (level-1 lines start with
// 0x06), outside one in the Battle.net chat list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_table.h"
#include "tests/support/temp_dir.h"

class CommandTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The lines printed since the last call.
  std::vector<std::string> shown();
  // Game screen state: in_game() and the per-game flags the handlers read.
  void in_live_game();
  void in_replay();
  void out_of_game();
  // Replaces the configuration file, then runs start-up (defaults and loading).
  void start_with_file(const std::string& content);
  std::string config_file() const { return dir.read("Velkor.ini"); }

  TempDir dir;

 private:
  void* chat_list_ = nullptr;
  std::size_t chat_list_seen_ = 0;
};
