#pragma once
// The scan of the game's own process for libraries of known hack programs.
#include "game/hack_list.h"

// True when a module loaded in the game process matches an entry of the built-in list.
bool hack_scan();
// The same walk against another list (in stored form).
bool hack_scan_for(const HackName* list, u32 count);
// The system libraries of the walks are loaded and their functions looked up at the first scan
// and kept; this forgets them, so that the next scan looks again (tests of other systems).
void hack_scan_forget();
