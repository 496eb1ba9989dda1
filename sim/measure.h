#pragma once
// What the game's process holds at one moment, for a long evening's soak (scripts/bench
// evening): one "measure" line after each game, whose numbers must stay flat game after game.
#include <string>

#include "platform/types.h"

namespace sim {

// A count the system does not give (Wine's GetGuiResources): printed as "-".
inline constexpr u32 unmeasured = ~0u;

struct ProcessMeasures {
  u64 heap = 0;      // bytes the C library's and the process's heaps have handed out and not taken back
  u64 system_heaps = unmeasured;  // the same of the system libraries' own heaps (Windows)
  u64 memory = 0;    // resident (stand-in) or committed private (Windows) bytes of the whole process
  u32 handles = 0;   // open kernel handles: files, sockets, folders, threads, snapshots
  u32 threads = 0;
  u32 sockets = 0;
  u32 user = 0;      // windows and menus
  u32 gdi = 0;       // icons and other drawing objects
};

// Measured by the system under the game: measure_stand_in.cpp, measure_wine.cpp.
ProcessMeasures measure_process();

// "measure LABEL heap=N memory=N handles=N threads=N sockets=N user=N gdi=N game_heap=N".
std::string measure_line(const std::string& label, const ProcessMeasures& measures, u32 game_heap);

}  // namespace sim
