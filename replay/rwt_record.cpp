#include "replay/rwt_record.h"

#include "core/game_calls.h"

u32 on_replay_saved() { return game_replay_saved_routine(); }
