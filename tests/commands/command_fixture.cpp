#include "tests/commands/command_fixture.h"

#include "commands/config_store.h"
#include "core/game_map.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "core/text.h"
#include "online/ladder_switch.h"
#include "platform/standin/stand_in.h"
#include "state/match_state.h"
#include "tests/support/fake_game.h"

void CommandTest::SetUp() {
  fresh_game();
  stand_in::reset();
  log_enabled = 0;
  wgtour_login_switch = 0;
  copy_text(game_directory, sizeof game_directory, (dir.path() + "/").c_str());

  // The Battle.net chat screen (battle.snp is not loaded): lines printed outside a game land
  // in its tenth child.
  plat::WindowHandle dialog = stand_in::create_window("SDlgDialog", nullptr);
  for (int i = 0; i < 17; ++i) {
    plat::WindowHandle child = stand_in::create_window("Static", dialog);
    if (i == 9) chat_list_ = child;
  }
  chat_list_seen_ = 0;
  in_live_game();
  command_table_init();  // no file yet: the defaults
}

void CommandTest::TearDown() {
  // Clearing these stops one test's installed patches and paths from reaching the next.
  patches_installed = 0;
  game_directory[0] = '\0';
  config_path[0] = '\0';
}

std::vector<std::string> CommandTest::shown() {
  // Draining first counts the lines still queued for a frame.
  chat_queue_drain();
  std::vector<std::string> lines = fake_game().printed();
  fake_game().calls.clear();
  std::vector<std::string> listed = stand_in::listbox_strings(chat_list_);
  // Only rows past chat_list_seen_ are new since the last call.
  for (std::size_t i = chat_list_seen_; i < listed.size(); ++i) lines.push_back(listed[i]);
  chat_list_seen_ = listed.size();
  return lines;
}

void CommandTest::in_live_game() {
  game::game_state.set(3);
  match.is_live_game = 1;
  match.is_replay = 0;
}

void CommandTest::in_replay() {
  game::game_state.set(3);
  match.is_live_game = 0;
  match.is_replay = 1;
}

void CommandTest::out_of_game() {
  game::game_state.set(0);
  match.is_live_game = 0;
  match.is_replay = 0;
}

void CommandTest::start_with_file(const std::string& content) {
  dir.write("Velkor.ini", content);
  command_table_init();
  wgtour_login_start();  // as the plugin's start-up follows it
}
