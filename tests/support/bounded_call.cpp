/*
 * Runs the call on its own thread through a packaged task and waits on its future; unblock runs
 * only after a time-out.
 */
#include "tests/support/bounded_call.h"

#include <chrono>
#include <future>
#include <thread>

bool returns_within(u32 limit_ms, const std::function<void()>& call, const std::function<void()>& unblock) {
  std::packaged_task<void()> task(call);
  std::future<void> done = task.get_future();
  std::thread runner(std::move(task));
  bool in_time = done.wait_for(std::chrono::milliseconds(limit_ms)) == std::future_status::ready;
  if (!in_time) unblock();
  // Joined either way, so a call that unblock cannot end hangs here.
  runner.join();
  return in_time;
}
