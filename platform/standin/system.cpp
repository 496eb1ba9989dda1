// Time, threads, locks, process identity, modules and version information of the stand-in.
#include <pthread.h>
#include <signal.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/standin/paths.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/strict.h"

namespace {

std::mutex state_mutex;
std::string executable_path;
u32 executable_path_fails_from = 0;
u32 executable_path_calls = 0;
bool winsock_fails = false;
bool thread_start_fails = false;

struct Module {
  std::string name;
  void* base;
};
std::vector<Module> modules;

// Shared by the running thread and its handle; whichever lets go last frees it.
struct ThreadRecord {
  pthread_t thread;
  plat::ThreadEntry entry;
  void* arg;
  std::atomic<int> holders{2};
  std::atomic<bool> finished{false};
  std::atomic<bool> ended{false};  // stopped for ever by the process's end
  bool joined = false;
};

// Thread handles given out and not closed yet (a handle each, as on Windows).
std::atomic<u32> thread_handles_open{0};

void release(ThreadRecord* record) {
  if (record->holders.fetch_sub(1) == 1) delete record;
}

// ---- the process's end ----
// The threads that the process's end must stop: the first thread and every thread of
// thread_start from its first instruction to its last. Once the end has begun, a thread that
// would join or leave the list stops instead, so each thread on the copy the end takes is
// still there to be stopped.
// They outlive the static destructors: threads may still start and finish meanwhile.
std::mutex& threads_mutex = *new std::mutex;
std::vector<ThreadRecord*>& running_threads = *new std::vector<ThreadRecord*>;
bool process_ending = false;  // under threads_mutex
ThreadRecord first_thread_record;
thread_local ThreadRecord* this_thread_record = nullptr;
// A local time that tests set, as the digits YYYYMMDDhhmmss (0: the host's clock): one atomic
// word, since a thread that the process's end stops must not hold a lock the last log line needs.
std::atomic<std::int64_t> fixed_local_time{0};
std::atomic<stand_in::ExitHook> process_detach_hook{nullptr};
std::atomic<stand_in::ExitHook> exit_overrun_hook{nullptr};
constexpr int end_signal = SIGUSR1;

// Windows' TerminateThread as the process's end does it: the thread never runs again and keeps
// whatever it held. Only async-signal-safe calls here.
[[noreturn]] void stop_for_ever() {
  ThreadRecord* record = this_thread_record != nullptr ? this_thread_record : &first_thread_record;
  record->ended.store(true);
  sigset_t none;
  ::sigfillset(&none);
  for (;;) ::sigsuspend(&none);
}

void on_end_signal(int) { stop_for_ever(); }

// The first thread is the one that loaded this library (the stand-in's, or a test's).
__attribute__((constructor)) void note_first_thread() { first_thread_record.thread = ::pthread_self(); }

// A thread that starts or finishes after the end began stops there.
void thread_joins(ThreadRecord* record) {
  this_thread_record = record;
  std::unique_lock lock(threads_mutex);
  if (process_ending) {
    lock.unlock();
    stop_for_ever();
  }
  running_threads.push_back(record);
}

void thread_leaves(ThreadRecord* record) {
  std::unique_lock lock(threads_mutex);
  if (process_ending) {
    lock.unlock();
    stop_for_ever();
  }
  running_threads.erase(std::remove(running_threads.begin(), running_threads.end(), record), running_threads.end());
}

// The watchdog of the process's end: a process still there after the limit is a fault.
void* exit_watchdog(void* raw) {
  struct timespec deadline = *static_cast<struct timespec*>(raw);
  while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
  if (stand_in::ExitHook overrun = exit_overrun_hook.load()) overrun();
  ::_exit(stand_in::exit_overrun_status);
}

void start_exit_watchdog() {
  static struct timespec deadline;
  ::clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += stand_in::exit_limit_ms / 1000;
  deadline.tv_nsec += static_cast<long>(stand_in::exit_limit_ms % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_nsec -= 1000000000L;
    ++deadline.tv_sec;
  }
  pthread_t watchdog;
  if (::pthread_create(&watchdog, nullptr, exit_watchdog, &deadline) == 0) ::pthread_detach(watchdog);
}

// Stops every other thread of the list where it is and waits until each has stopped (the
// watchdog bounds the wait). Later threads stop by themselves (thread_joins, thread_leaves).
void end_other_threads() {
  std::vector<ThreadRecord*> others;
  {
    std::unique_lock lock(threads_mutex);
    if (process_ending) {
      // Another thread is ending the process already: this one is ended with the others.
      lock.unlock();
      stop_for_ever();
    }
    process_ending = true;
    others = running_threads;
    others.push_back(&first_thread_record);
  }
  struct sigaction action {};
  action.sa_handler = on_end_signal;
  ::sigfillset(&action.sa_mask);
  ::sigaction(end_signal, &action, nullptr);
  pthread_t self = ::pthread_self();
  std::vector<ThreadRecord*> signalled;
  for (ThreadRecord* record : others) {
    if (::pthread_equal(record->thread, self) || record->ended.load()) continue;
    // A thread that is gone (the copy of a forked process knows its parent's) needs no stop.
    if (::pthread_kill(record->thread, end_signal) == 0) signalled.push_back(record);
  }
  for (ThreadRecord* record : signalled)
    while (!record->ended.load()) ::sched_yield();
}

void* thread_main(void* raw) {
  auto* record = static_cast<ThreadRecord*>(raw);
  // A new thread starts only when the loader lock is free (Windows takes it for the thread's
  // attach notifications, also for libraries that disabled theirs).
  stand_in::loader_lock_enter();
  stand_in::loader_lock_leave();
  thread_joins(record);
  record->entry(record->arg);
  thread_leaves(record);
  record->finished.store(true);
  release(record);
  return nullptr;
}

// A zeroed pthread mutex works, a zeroed Windows critical section does not: a mark behind the
// mutex tells a created section from memory that merely looks like one.
constexpr unsigned char created_mark[8] = {'c', 'r', 'i', 't', 's', 'e', 'c', 0x5A};
constexpr std::size_t created_mark_at = sizeof(plat::CriticalSection::storage) - sizeof created_mark;
static_assert(sizeof(pthread_mutex_t) <= created_mark_at);

bool created(plat::CriticalSection* cs, const char* use) {
  if (std::memcmp(cs->storage + created_mark_at, created_mark, sizeof created_mark) == 0) return true;
  std::string text = std::string("critical section ") + use + " before it was created";
  stand_in::report_fault(text.c_str());
  return false;
}

}  // namespace

namespace stand_in {

void set_executable_path(const char* path) {
  std::lock_guard lock(state_mutex);
  executable_path = path;
}

void set_executable_path_fails_from(u32 call) {
  std::lock_guard lock(state_mutex);
  executable_path_fails_from = call;
  executable_path_calls = 0;
}

void set_winsock_fails(bool fails) { winsock_fails = fails; }
void set_process_detach(ExitHook detach) { process_detach_hook.store(detach); }
void set_exit_overrun(ExitHook overrun) { exit_overrun_hook.store(overrun); }
void set_thread_start_fails(bool fails) { thread_start_fails = fails; }

void add_module(const char* name, void* base) {
  std::lock_guard lock(state_mutex);
  modules.push_back({name, base});
}

void remove_module(const char* name) {
  std::lock_guard lock(state_mutex);
  for (auto it = modules.begin(); it != modules.end(); ++it) {
    if (strcasecmp(it->name.c_str(), name) == 0) {
      modules.erase(it);
      return;
    }
  }
}

void reset_system() {
  std::lock_guard lock(state_mutex);
  executable_path.clear();
  executable_path_fails_from = 0;
  executable_path_calls = 0;
  winsock_fails = false;
  thread_start_fails = false;
  modules.clear();
  fixed_local_time.store(0);
}

void set_local_time(const plat::ClockTime* time) {
  if (time == nullptr) {
    fixed_local_time.store(0);
    return;
  }
  std::int64_t digits = time->year;
  for (int part : {time->month, time->day, time->hour, time->minute, time->second}) digits = digits * 100 + part;
  fixed_local_time.store(digits);
}

u32 open_thread_handles() { return thread_handles_open.load(); }

}  // namespace stand_in

namespace plat {

ClockTime local_time() {
  if (std::int64_t fixed = fixed_local_time.load(); fixed != 0) {
    auto part = [fixed](std::int64_t unit, std::int64_t range) { return static_cast<int>(fixed / unit % range); };
    return {part(10000, 100), part(100, 100), part(1, 100), part(10000000000, 10000), part(100000000, 100),
            part(1000000, 100)};
  }
  time_t now = ::time(nullptr);
  struct tm parts{};
  ::localtime_r(&now, &parts);
  return {parts.tm_hour, parts.tm_min, parts.tm_sec, parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

u32 tick_count() {
  struct timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<u32>(static_cast<u64>(ts.tv_sec) * 1000u + static_cast<u64>(ts.tv_nsec) / 1000000u);
}

void sleep_ms(u32 ms) {
  struct timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  while (::nanosleep(&ts, &ts) != 0) {
  }
}

u32 calendar_seconds() { return static_cast<u32>(::time(nullptr)); }

ThreadHandle thread_start(ThreadEntry entry, void* arg) {
  if (thread_start_fails) return nullptr;
  auto* record = new (std::nothrow) ThreadRecord;
  if (record == nullptr) return nullptr;
  record->entry = entry;
  record->arg = arg;
  if (::pthread_create(&record->thread, nullptr, thread_main, record) != 0) {
    delete record;
    return nullptr;
  }
  thread_handles_open.fetch_add(1);
  return record;
}

void thread_wait(ThreadHandle thread) {
  if (thread == nullptr) return;
  auto* record = static_cast<ThreadRecord*>(thread);
  if (!record->joined && !record->finished.load() && stand_in::loader_lock_held()) {
    // On Windows this waits for ever: the thread cannot start before the lock is released.
    stand_in::report_fault("wait on a thread inside a library's entry point (loader lock held)");
    return;
  }
  if (!record->joined) ::pthread_join(record->thread, nullptr);
  record->joined = true;
}

void thread_close(ThreadHandle thread) {
  if (thread == nullptr) return;
  auto* record = static_cast<ThreadRecord*>(thread);
  if (!record->joined) ::pthread_detach(record->thread);
  thread_handles_open.fetch_sub(1);
  release(record);
}

void critical_section_init(CriticalSection* cs) {
  std::memcpy(cs->storage + created_mark_at, created_mark, sizeof created_mark);
  pthread_mutexattr_t attr;
  ::pthread_mutexattr_init(&attr);
  ::pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  ::pthread_mutex_init(reinterpret_cast<pthread_mutex_t*>(cs->storage), &attr);
  ::pthread_mutexattr_destroy(&attr);
}

void critical_section_enter(CriticalSection* cs) {
  if (!created(cs, "entered")) plat::critical_section_init(cs);  // so that the run can go on
  ::pthread_mutex_lock(reinterpret_cast<pthread_mutex_t*>(cs->storage));
}

bool critical_section_try_enter(CriticalSection* cs) {
  if (!created(cs, "entered")) plat::critical_section_init(cs);
  return ::pthread_mutex_trylock(reinterpret_cast<pthread_mutex_t*>(cs->storage)) == 0;
}

void critical_section_leave(CriticalSection* cs) {
  if (!created(cs, "left")) plat::critical_section_init(cs);
  ::pthread_mutex_unlock(reinterpret_cast<pthread_mutex_t*>(cs->storage));
}

ProcessHandle current_process() { return reinterpret_cast<ProcessHandle>(~static_cast<std::uintptr_t>(0)); }

u32 current_process_id() { return static_cast<u32>(::getpid()); }

u32 module_file_name(ModuleHandle module, char* out, u32 size) {
  if (size == 0) return 0;
  std::string path;
  {
    std::lock_guard lock(state_mutex);
    if (module == nullptr) {
      ++executable_path_calls;
      if (executable_path_fails_from != 0 && executable_path_calls >= executable_path_fails_from) return 0;
      path = executable_path;
    } else {
      for (const Module& m : modules)
        if (m.base == module) path = m.name;
    }
  }
  if (module == nullptr && path.empty()) {
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) path.assign(self, static_cast<std::size_t>(n));
  }
  u32 n = static_cast<u32>(path.size() < size - 1 ? path.size() : size - 1);
  std::memcpy(out, path.data(), n);
  out[n] = '\0';
  return n;
}

ModuleHandle module_find(const char* name) {
  std::lock_guard lock(state_mutex);
  for (const Module& m : modules)
    if (strcasecmp(stand_in::base_name(m.name.c_str()), stand_in::base_name(name)) == 0) return m.base;
  return nullptr;
}

void module_disable_thread_calls(ModuleHandle) {}

// ExitProcess: the loader lock first (no thread is stopped inside the loader), then every other
// thread is stopped wherever it is, then the libraries' entry points learn of the process's
// end, then the process ends. The C runtime's buffers are not flushed: a stopped thread may
// hold their locks (the stand-in's own lines are flushed as they are written).
[[noreturn]] void exit_process(u32 code) {
  // Microsoft: ExitProcess inside DllMain ends the other threads with the loader lock held.
  if (stand_in::loader_lock_held()) stand_in::report_fault("ExitProcess inside a library's entry point (loader lock held)");
  start_exit_watchdog();
  stand_in::loader_lock_enter();
  end_other_threads();
  if (stand_in::ExitHook detach = process_detach_hook.load()) detach();
  std::_Exit(static_cast<int>(code));
}

// TerminateProcess: no library hears of it. The current process's lines are flushed as written.
bool process_terminate(ProcessHandle process, u32 code) {
  if (process == current_process()) std::_Exit(static_cast<int>(code));
  return stand_in::fake_process_terminate(process, code);
}

bool winsock_start() {
  // Microsoft: WSAStartup must not be called from DllMain (it may load libraries).
  if (stand_in::loader_lock_held()) stand_in::report_fault("WSAStartup inside a library's entry point (loader lock held)");
  return !winsock_fails;
}

}  // namespace plat
