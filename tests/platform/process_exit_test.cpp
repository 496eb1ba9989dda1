// The stand-in's ExitProcess: the other threads stop where they are (keeping what they hold)
// before the libraries hear of the process's end, and a process that is not gone within 2 s
// is reported. Each case ends its own process (a death test).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/strict.h"

namespace {

std::atomic<u32> spins{0};
plat::CriticalSection held_lock;
std::atomic<bool> lock_taken{false};

// Busy without end (the zero sleep lets ThreadSanitizer deliver signals, as it does in calls).
unsigned PLAT_CALLBACK spinner(void*) {
  for (;;) {
    spins.fetch_add(1);
    plat::sleep_ms(0);
  }
}

unsigned PLAT_CALLBACK lock_keeper(void*) {
  plat::critical_section_enter(&held_lock);
  lock_taken = true;
  for (;;) plat::sleep_ms(1);
}

void say(const char* text) {
  ssize_t ignored = ::write(2, text, std::strlen(text));
  (void)ignored;
}

// The detach: the spinning thread no longer runs, the lock stays its holder's.
void detach_checks_the_others() {
  u32 before = spins.load();
  plat::sleep_ms(50);
  say(spins.load() == before ? "spinner stopped\n" : "spinner still runs\n");
  say(plat::critical_section_try_enter(&held_lock) ? "lock free\n" : "lock still held\n");
}

void detach_hangs() {
  for (;;) plat::sleep_ms(10);
}

void overrun() { say("still there after 2 s\n"); }

void start(plat::ThreadEntry entry) { plat::thread_close(plat::thread_start(entry, nullptr)); }

TEST(ProcessExitDeathTest, OtherThreadsStopWhereTheyAreBeforeTheDetach) {
  EXPECT_EXIT(
      {
        plat::critical_section_init(&held_lock);
        stand_in::set_process_detach(detach_checks_the_others);
        start(spinner);
        start(lock_keeper);
        while (spins.load() == 0 || !lock_taken) plat::sleep_ms(1);
        plat::exit_process(7);
      },
      ::testing::ExitedWithCode(7), "spinner stopped\nlock still held\n");
}

TEST(ProcessExitDeathTest, AnEndThatHangsIsReportedAfterTwoSeconds) {
  EXPECT_EXIT(
      {
        stand_in::set_process_detach(detach_hangs);
        stand_in::set_exit_overrun(overrun);
        plat::exit_process(0);
      },
      ::testing::ExitedWithCode(stand_in::exit_overrun_status), "still there after 2 s");
}

}  // namespace
