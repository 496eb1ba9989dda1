#pragma once
// Which of a player's actions EAPM leaves out: those that cannot have changed anything in the
// game, told apart from the player's actions before them alone (README, "APM and EAPM"). The
// rules are tried in this order; the first that matches names the action's kind.
#include <array>

#include "platform/types.h"
#include "tools/replay_file/replay_commands.h"

enum class Ineffective : u8 {
  none,
  queue_overflow,    // a sixth train or morph order of the same unit in a row: the queue holds five
  fast_cancel,       // a cancel right after the order it cancels
  hotkey_reassign,   // the selection given to a group that was just given it
  fast_repetition,   // the previous selection or order again, the same in every parameter
  fast_reselection,  // a new selection right after a selection that nothing was done with
};
inline constexpr u32 ineffective_kinds = 6;  // none among them

struct IneffectiveRule {
  Ineffective kind;
  u32 window;  // at most this many frames after the player's action before; 0: any time after it
  const char* name;
};

// A queue of five per building; a second (24 frames) between orders still counts as "in a row".
inline constexpr u32 queue_size = 5;
inline constexpr IneffectiveRule ineffective_rules[] = {
    {Ineffective::queue_overflow, 24, "queue_overflow"},    {Ineffective::fast_cancel, 20, "fast_cancel"},
    {Ineffective::hotkey_reassign, 0, "hotkey_reassign"},   {Ineffective::fast_repetition, 10, "fast_repetition"},
    {Ineffective::fast_reselection, 8, "fast_reselection"},
};

// What the rules look back at: the player's previous action, whatever it was judged.
struct ActionMemory {
  bool any = false;
  u32 frame = 0;
  u8 id = 0;
  u8 size = 0;  // parameters of a command fit its frame block: fewer than 255 bytes
  std::array<u8, 255> parameters{};
  u32 queue_run = 0;  // when it was a train or morph order: the same orders in a row, it among them
};

// Judges an action (a command that counts for APM) by the actions before it, then remembers it.
Ineffective judge_action(const ReplayCommand& action, ActionMemory* memory);

// "queue_overflow", ...; "" for none.
const char* ineffective_name(Ineffective kind);
