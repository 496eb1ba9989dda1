#pragma once
// The stand-in's pre-game lobby: its two gate bytes, the player table and slot labels that the
// lobby shows, the game's lobby routines (the per-frame update, the two resets, slot left) and
// the lobby chat, where the game's print routine shows its lines as "lobby <text>".
#include <string>

#include "platform/types.h"

namespace sim {

inline constexpr u32 lobby_label_count = 12;

// The lobby is hidden and its chat printed (part of the game's reset).
void lobby_reset();
// Shown: the gate bytes say so and the game resets its lobby (its first reset routine).
void lobby_show(bool shown);
bool lobby_shown();
// Runs the game's lobby routine (each frame while the lobby is shown).
void lobby_frame();
// 'a' or 'b': one of the game's two lobby reset routines runs.
void lobby_reset_routine(char which);
// A name in the lobby's player table (id: the slot).
void lobby_player(u32 slot, const std::string& name);
void lobby_label(u32 index, const std::string& name);
// The game's slot-left routine runs for the slot (the slot is emptied by it).
void lobby_leave(u32 slot);
// Prints "lobby-name SLOT NAME" for each named slot and "lobby-label INDEX NAME" for each label.
void show_lobby();

}  // namespace sim
