#pragma once
// A game stand-in in this very process with the plugin linked in: the stand-in's LoadLibraryA
// and launcher call the plugin's entry point and ApplyPatch directly, so tests can also read
// the plugin's own state (its hook slots, its settings).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/game.h"
#include "tests/support/temp_dir.h"

class SimTest : public ::testing::Test {
 protected:
  void SetUp() override;
  // The plugin broke no rule of the stand-in: no "fault" line.
  void TearDown() override;
  // The launcher's ApplyPatch and the game's start-up; true when the plugin attached.
  bool load_plugin();
  std::vector<std::string> take_output();
  bool output_has(const std::string& line) const;

  TempDir dir;
  std::vector<std::string> output;
  bool plugin_attached = false;
};

// The plugin loaded and a live game of Alice (slot 0) running; the output so far is taken.
class SimInGameTest : public SimTest {
 protected:
  void SetUp() override;
};
