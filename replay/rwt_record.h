#pragma once
// Replay With Text: recording into replays.
#include "platform/types.h"

// The replay-save hook: runs the game's save and appends the text section; returns the result
// the game expects (1 saved, 0 not saved).
u32 on_replay_saved();
