#pragma once
// The ladder client outside a game, on the Battle.net chat screen: battle.snp is loaded with an
// account name, every message of the plugin reaches the screen's list, the debug log and the
// configuration window's log pane, and the ladder session starts closed and unlocked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/standin/stand_in.h"
#include "tests/support/loopback_connection.h"
#include "tests/support/peer_process.h"
#include "tests/support/temp_dir.h"

class OnlineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A fresh start within a test (for a table of cases).
  void restart() {
    TearDown();
    SetUp();
  }

  // The Battle.net chat screen (shown at the start) goes, or comes anew with an empty list.
  void show_chat_screen(bool shown);
  // The account name in battle.snp; unreadable() makes its memory unreadable.
  void set_account(const std::string& name);
  void account_unreadable();
  // The lines the Battle.net chat list received, in order.
  std::vector<std::string> bnet_lines() const;
  // The texts of the debug log's lines.
  std::vector<std::string> log_lines() const;
  std::string log_text() const;
  std::string log_pane_text() const;
  std::vector<std::string> box_texts() const;
  // The ladder server is the peer.
  void use_ladder(const PeerProcess& peer);
  // The ladder peer printed a "violation" line (the plugin broke its protocol).
  static bool saw_violation(PeerProcess& peer);

  TempDir dir;
  plat::WindowHandle chat_dialog = nullptr;
  plat::WindowHandle chat_list = nullptr;
  plat::WindowHandle log_pane = nullptr;
};

