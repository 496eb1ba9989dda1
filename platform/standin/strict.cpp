// Faults and the loader lock of the stand-in (the memory guard lives with the page
// protections in memory.cpp).
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/standin/strict.h"

namespace {

std::atomic<stand_in::FaultObserver> fault_observer{nullptr};

std::recursive_mutex loader_mutex;
std::atomic<std::thread::id> loader_owner{};
int loader_depth = 0;  // changed only by the holder

}  // namespace

namespace stand_in {

void set_fault_observer(FaultObserver observer) { fault_observer.store(observer); }

void report_fault(const char* text) {
  if (FaultObserver observer = fault_observer.load())
    observer(text);
  else
    std::fprintf(stderr, "fault %s\n", text);
}

void loader_lock_enter() {
  loader_mutex.lock();
  loader_owner.store(std::this_thread::get_id());
  ++loader_depth;
}

void loader_lock_leave() {
  if (--loader_depth == 0) loader_owner.store(std::thread::id{});
  loader_mutex.unlock();
}

bool loader_lock_held() { return loader_owner.load() == std::this_thread::get_id(); }

}  // namespace stand_in
