#pragma once
// What unit tests put in place of the game: a buffer that plays the game's address space and
// a recording stand-in for every game routine the plugin calls.
#include <functional>
#include <string>
#include <vector>

#include "platform/types.h"

struct GameCall {
  std::string routine;
  std::string text;  // the text argument, where the routine takes one
  std::vector<u32> values;
};

struct FakeGame {
  // Plugin threads (the lobby's verifications) call game routines too: recording, calls_to,
  // printed and clear_calls take one lock.
  std::vector<GameCall> calls;
  std::function<u32(u32)> unit_from_id = [](u32) { return 0u; };
  std::function<u32(u32)> unit_name = [](u32) { return 0u; };
  std::function<u32(u32)> command_length = [](u32) { return 1u; };
  std::function<u32()> save_replay = [] { return 1u; };
  std::function<u32()> replay_saved_routine = [] { return 1u; };
  std::function<u32(u32, u32, u32, u32)> replay_block_routine = [](u32, u32, u32, u32) { return 0u; };
  int install_patches_calls = 0;
  // Off: the routines only answer (the frame benchmark times the plugin around them).
  bool recording = true;

  std::vector<std::string> printed() const;  // texts shown by game_print_text, in order
  std::vector<GameCall> calls_to(const std::string& routine) const;
  void clear_calls();
};

FakeGame& fake_game();

// Maps game addresses 0x00000000-0x00FFFFFF onto a zeroed buffer and resets the fake routines.
void game_space_reset();
// Creates the plugin's chat queue the first time a test process asks (its lock lives on).
void chat_queue_ready();
// The common start of a fixture: game_space_reset, the chat queue ready and empty, no calls
// recorded, the plugin's patches installed and the match state cleared.
void fresh_game();
// A game address in the buffer's free area (above the game image) for test records.
u32 game_scratch(u32 size);
