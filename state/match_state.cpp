/*
 * Defines the one shared MatchState, with every field starting at zero.
 */
#include "state/match_state.h"

MatchState match = {};
