#pragma once
// The lock of the stand-in's own records, and a short wait for a change under it. MinGW's win32
// thread model has no std::mutex or std::condition_variable, so the Windows build takes a slim
// reader/writer lock and polls.
#if defined(_WIN32)
#include <synchapi.h>

#include <chrono>
#include <mutex>  // std::lock_guard and std::unique_lock take any lock

namespace sim {

class Mutex {
 public:
  void lock() { AcquireSRWLockExclusive(&lock_); }
  void unlock() { ReleaseSRWLockExclusive(&lock_); }
  bool try_lock() { return TryAcquireSRWLockExclusive(&lock_) != 0; }

 private:
  SRWLOCK lock_ = SRWLOCK_INIT;
};

// Wakes nobody: a waiter looks again after its short wait.
class Changed {
 public:
  void notify_all() {}
  template <typename Lock>
  void wait_for(Lock& lock, std::chrono::milliseconds time) {
    lock.unlock();
    Sleep(static_cast<DWORD>(time.count()));
    lock.lock();
  }
};

}  // namespace sim
#else
#include <condition_variable>
#include <mutex>

namespace sim {
using Mutex = std::mutex;
using Changed = std::condition_variable;
}  // namespace sim
#endif
