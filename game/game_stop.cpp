/*
 * Logs why the plugin stops the game, then ends the process with exit code 3.
 */
#include "game/game_stop.h"

#include "core/print.h"
#include "platform/platform.h"

namespace {
constexpr u32 stopped_exit_code = 3;
}

void stop_game(const char* reason) {
  chat_print(PRINT_LOG, "Velkor stopped the game: %s", reason);
  plat::exit_process(stopped_exit_code);
}
