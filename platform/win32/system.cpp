/*
 * Wraps the system's clock, thread, critical section, process and module calls behind the
 * platform's own handle types, mostly one call each. Threads start through _beginthreadex so the C
 * runtime is set up for them. A thread is waited on with thread_wait, and its handle is released
 * separately with thread_close.
 */
#include <winsock2.h>
#include <windows.h>
#include <process.h>

#include <ctime>

#include "platform/platform.h"

namespace plat {

ClockTime local_time() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // The values are given in hour, minute, second, year, month, day order, which ClockTime's member
  // order must match.
  return {now.wHour, now.wMinute, now.wSecond, now.wYear, now.wMonth, now.wDay};
}

u32 tick_count() { return GetTickCount(); }
void sleep_ms(u32 ms) { Sleep(ms); }
// Seconds since the Unix epoch, cut to 32 bits.
u32 calendar_seconds() { return static_cast<u32>(std::time(nullptr)); }

ThreadHandle thread_start(ThreadEntry entry, void* arg) {
  uintptr_t thread = _beginthreadex(nullptr, 0, entry, arg, 0, nullptr);
  return reinterpret_cast<ThreadHandle>(thread);
}

void thread_wait(ThreadHandle thread) {
  if (thread != nullptr) WaitForSingleObject(thread, INFINITE);
}

void thread_close(ThreadHandle thread) {
  if (thread != nullptr) CloseHandle(thread);
}

// CriticalSection holds the system's record in its own storage, which must be large enough. Each
// call below reinterprets that storage, so critical_section_init must come before the others.
static_assert(sizeof(CRITICAL_SECTION) <= sizeof(CriticalSection::storage));

void critical_section_init(CriticalSection* cs) {
  InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(cs->storage));
}
void critical_section_enter(CriticalSection* cs) {
  EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(cs->storage));
}
bool critical_section_try_enter(CriticalSection* cs) {
  return TryEnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(cs->storage)) != 0;
}
void critical_section_leave(CriticalSection* cs) {
  LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(cs->storage));
}

ProcessHandle current_process() { return GetCurrentProcess(); }

u32 current_process_id() { return GetCurrentProcessId(); }

u32 module_file_name(ModuleHandle module, char* out, u32 size) {
  return GetModuleFileNameA(static_cast<HMODULE>(module), out, size);
}

ModuleHandle module_find(const char* name) { return GetModuleHandleA(name); }

void module_disable_thread_calls(ModuleHandle module) { DisableThreadLibraryCalls(static_cast<HMODULE>(module)); }

bool memory_readable(const void* address, u32 size) { return IsBadReadPtr(address, size) == 0; }

[[noreturn]] void exit_process(u32 code) {
  ExitProcess(code);
}

bool process_terminate(ProcessHandle process, u32 code) { return TerminateProcess(process, code) != 0; }

// Unlike winsock_start_version, this always asks for version 2.2.
bool winsock_start() {
  WSADATA data;
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

}  // namespace plat
