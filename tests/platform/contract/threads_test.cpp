// Threads, critical sections and the clock.
#include <gtest/gtest.h>

#include "platform/platform.h"

namespace {

struct Shared {
  plat::CriticalSection lock;
  u32 count = 0;
};

void count_up(Shared* shared) {
  for (int i = 0; i < 20000; ++i) {
    plat::critical_section_enter(&shared->lock);
    plat::critical_section_enter(&shared->lock);  // recursive, as a Windows critical section
    ++shared->count;
    plat::critical_section_leave(&shared->lock);
    plat::critical_section_leave(&shared->lock);
  }
}

unsigned PLAT_CALLBACK worker(void* arg) {
  count_up(static_cast<Shared*>(arg));
  return 0;
}

// One worker against the calling thread, as the plugin's threads meet the game's.
TEST(Threads, AWorkerAndTheCallerCountUnderOneLock) {
  Shared shared;
  plat::critical_section_init(&shared.lock);
  plat::critical_section_enter(&shared.lock);  // the worker waits for the caller first
  plat::ThreadHandle thread = plat::thread_start(worker, &shared);
  ASSERT_NE(thread, nullptr);
  plat::sleep_ms(20);
  EXPECT_EQ(shared.count, 0u);
  plat::critical_section_leave(&shared.lock);
  count_up(&shared);
  plat::thread_wait(thread);
  plat::thread_close(thread);
  EXPECT_EQ(shared.count, 40000u);
}

TEST(Threads, TheTickCountMovesWithTime) {
  u32 before = plat::tick_count();
  plat::sleep_ms(60);
  u32 passed = plat::tick_count() - before;
  EXPECT_GE(passed, 45u) << "milliseconds (the system's tick is 10 to 16 ms)";
  EXPECT_LT(passed, 10000u);
  plat::ClockTime now = plat::local_time();
  EXPECT_TRUE(now.hour >= 0 && now.hour < 24 && now.minute >= 0 && now.minute < 60 && now.second >= 0 && now.second < 61);
  EXPECT_TRUE(now.year >= 2024 && now.month >= 1 && now.month <= 12 && now.day >= 1 && now.day <= 31)
      << now.year << "-" << now.month << "-" << now.day;
}

}  // namespace
