/*
 * Defines the shift game_host adds to each game address; it stays zero until tests set it.
 */
#include "core/game_memory.h"

std::uintptr_t game_memory_offset = 0;
