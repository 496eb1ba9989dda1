#pragma once
// GoogleTest's Notification for MinGW's win32 thread model, which has no std::mutex or
// std::condition_variable: GoogleTest itself uses it only to start its helper threads, which
// our tests do not use, so a flag is enough.
#include <atomic>

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing {
namespace internal {

class Notification {
 public:
  void Notify() { notified_.store(true); }
  void WaitForNotification() {
    while (!notified_.load()) {
    }
  }

 private:
  std::atomic<bool> notified_{false};
};

}  // namespace internal
}  // namespace testing
