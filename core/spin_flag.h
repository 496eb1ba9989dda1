#pragma once
// A short guard of plain data shared by threads (the log file, the tray icon's record): an
// atomic flag taken by spinning. The wait is bounded, since at an unload or at the process's end
// its holder may have been stopped while it held it.
#include <atomic>

#include "platform/platform.h"

// Takes flag once it comes free within wait_ms (0: only if free now), sleeping pause_ms between
// tries; false, the flag not taken, when it stays busy.
inline bool spin_flag_take(std::atomic_flag& flag, u32 wait_ms, u32 pause_ms) {
  for (u32 start = plat::tick_count(); flag.test_and_set(std::memory_order_acquire);) {
    if (plat::tick_count() - start >= wait_ms) return false;
    plat::sleep_ms(pause_ms);
  }
  return true;
}
