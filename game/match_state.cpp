/*
 * Defines the one shared match state, zero-filled at program start.
 */
#include "game/match_state.h"

MatchState match = {};
