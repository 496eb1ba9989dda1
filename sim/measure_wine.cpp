// The Windows build's process, as Win32 reports it: the busy blocks of every heap, the private
// bytes, the handle count, the threads of a Tool Help snapshot, the handles that are sockets,
// and the USER and GDI objects (GetGuiResources).
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <vector>

#include "sim/measure.h"

namespace sim {

namespace {

u64 heap_busy_bytes() {
  DWORD count = GetProcessHeaps(0, nullptr);
  std::vector<HANDLE> heaps(count + 8);
  count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  u64 busy = 0;
  for (DWORD i = 0; i < count && i < heaps.size(); ++i) {
    if (!HeapLock(heaps[i])) continue;
    PROCESS_HEAP_ENTRY entry{};
    while (HeapWalk(heaps[i], &entry))
      if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += entry.cbData;
    HeapUnlock(heaps[i]);
  }
  return busy;
}

u32 thread_count() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return 0;
  u32 count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
    if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++count;
  CloseHandle(snapshot);
  return count;
}

// Windows names no count of a process's sockets: each handle value is asked whether it is one.
u32 socket_count() {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
  u32 count = 0;
  for (UINT_PTR value = 4; value < 0x10000; value += 4) {
    int type = 0;
    int size = sizeof type;
    if (getsockopt(static_cast<SOCKET>(value), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &size) == 0) ++count;
  }
  WSACleanup();
  return count;
}

}  // namespace

ProcessMeasures measure_process() {
  ProcessMeasures measures;
  measures.heap = heap_busy_bytes();
  PROCESS_MEMORY_COUNTERS_EX memory{};
  if (GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory))
    measures.memory = memory.PrivateUsage;
  DWORD handles = 0;
  if (GetProcessHandleCount(GetCurrentProcess(), &handles)) measures.handles = handles;
  measures.threads = thread_count();
  measures.sockets = socket_count();
  measures.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  measures.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  return measures;
}

}  // namespace sim
