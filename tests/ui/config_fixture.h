#pragma once
// The plugin's settings and log in a folder of their own, the library's resources known to the
// stand-in, and the configuration window built on the test's thread (so a player's input is
// handled at once) or on an interface thread of its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gui.h"
#include "tests/support/temp_dir.h"

using Lines = std::vector<std::string>;

class ConfigTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The configuration window's start-up on this thread; false when it failed.
  bool start();
  plat::WindowHandle window() const;
  plat::WindowHandle dialog() const;
  plat::WindowHandle control(u32 id) const;
  // The log pane's lines.
  Lines log_pane() const;
  // Log lines written since the last call (the debug log file).
  Lines logged();
  // Each group of the tree as "Group: row, row".
  Lines tree() const;
  // Each item of the menu bar with its states: "Enable Launcher grayed", "Normal checked".
  Lines menu() const;
  bool shown(u32 control_id) const;

  void in_game();
  void in_lobby();
  void out_of_game();

  TempDir dir;
  static constexpr std::uintptr_t module = 0x10000000;

 private:
  std::size_t logged_seen_ = 0;
};
