#include "tests/online/chat_capture.h"

#include "core/game_map.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "platform/standin/stand_in.h"
#include "tests/support/fake_game.h"

void chat_capture_begin() {
  game_space_reset();
  stand_in::reset();
  chat_queue_init();
  chat_queue_drain();  // lines an earlier test left
  fake_game().calls.clear();
  game::game_state.set(3);  // in a game: printed lines go through the queue to the game
  patches_installed = 1;
}

std::vector<std::string> chat_capture_take() {
  chat_queue_drain();
  std::vector<std::string> lines = fake_game().printed();
  fake_game().calls.clear();
  return lines;
}
