// The Windows build's process, as Win32 reports it: the busy blocks of the heaps (ours, and the
// system libraries' own apart), the committed
// private memory, the handle count, the threads of a Tool Help snapshot, the handles that are sockets,
// and the USER and GDI objects (GetGuiResources). Wine answers GetProcessHandleCount and
// GetGuiResources with 0: there the handles are those of the system's handle table that are
// this process's, the USER objects its windows, and GDI objects go unmeasured.
#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <malloc.h>

#include <vector>

#include "sim/measure.h"

namespace sim {

namespace {

u64 busy_bytes(HANDLE heap) {
  u64 busy = 0;
  if (!HeapLock(heap)) return 0;
  PROCESS_HEAP_ENTRY entry{};
  while (HeapWalk(heap, &entry))
    if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += entry.cbData;
  HeapUnlock(heap);
  return busy;
}

// The heaps the game's and the plugin's code allocate from (the process heap and the C
// library's), and the other heaps of the process: the system libraries' own.
void heap_bytes(u64* own, u64* others) {
  HANDLE process_heap = GetProcessHeap();
  auto library_heap = reinterpret_cast<HANDLE>(_get_heap_handle());
  DWORD count = GetProcessHeaps(0, nullptr);
  std::vector<HANDLE> heaps(count + 8);
  count = GetProcessHeaps(static_cast<DWORD>(heaps.size()), heaps.data());
  *own = *others = 0;
  for (DWORD i = 0; i < count && i < heaps.size(); ++i)
    (heaps[i] == process_heap || heaps[i] == library_heap ? *own : *others) += busy_bytes(heaps[i]);
}

// The committed private memory of the process's address space (what Windows calls its private
// bytes), from the process's own view: under Wine the system's counters are those of the Linux
// process, with Wine's own memory and qemu's.
u64 private_bytes() {
  u64 committed = 0;
  MEMORY_BASIC_INFORMATION region{};
  for (std::uintptr_t at = 0x10000; at < 0x7FFF0000u && VirtualQuery(reinterpret_cast<void*>(at), &region, sizeof region) != 0;
       at = reinterpret_cast<std::uintptr_t>(region.BaseAddress) + region.RegionSize) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) committed += region.RegionSize;
    if (region.RegionSize == 0) break;
  }
  return committed;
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

// The system's handle table (NtQuerySystemInformation, SystemHandleInformation): one entry per
// open handle of every process.
struct SystemHandleEntry {
  ULONG owner_process_id;
  BYTE object_type;
  BYTE flags;
  USHORT handle;
  void* object;
  ACCESS_MASK granted_access;
};
struct SystemHandleTable {
  ULONG count;
  SystemHandleEntry handles[1];
};
using QuerySystemInformation = LONG(WINAPI*)(ULONG information_class, void* information, ULONG length, ULONG* returned);
constexpr ULONG system_handle_information = 16;

u32 handles_in_system_table() {
  auto query = reinterpret_cast<QuerySystemInformation>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  if (query == nullptr) return 0;
  std::vector<unsigned char> buffer(256 * 1024);
  for (int attempt = 0; attempt < 6; ++attempt, buffer.resize(buffer.size() * 4)) {
    ULONG returned = 0;
    LONG status = query(system_handle_information, buffer.data(), static_cast<ULONG>(buffer.size()), &returned);
    if (status < 0) continue;  // STATUS_INFO_LENGTH_MISMATCH: a larger buffer
    const auto* table = reinterpret_cast<const SystemHandleTable*>(buffer.data());
    u32 count = 0;
    for (ULONG i = 0; i < table->count; ++i)
      if (table->handles[i].owner_process_id == GetCurrentProcessId()) ++count;
    return count;
  }
  return 0;
}

BOOL CALLBACK count_window(HWND window, LPARAM counted) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return TRUE;
  ++*reinterpret_cast<u32*>(counted);
  EnumChildWindows(window, count_window, counted);
  return TRUE;
}

u32 window_count() {
  u32 count = 0;
  EnumWindows(count_window, reinterpret_cast<LPARAM>(&count));
  return count;
}

}  // namespace

ProcessMeasures measure_process() {
  ProcessMeasures measures;
  heap_bytes(&measures.heap, &measures.system_heaps);
  measures.memory = private_bytes();
  DWORD handles = 0;
  if (!GetProcessHandleCount(GetCurrentProcess(), &handles) || handles == 0) handles = handles_in_system_table();
  measures.handles = handles;
  measures.threads = thread_count();
  measures.sockets = socket_count();
  measures.user = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  if (measures.user == 0) measures.user = window_count();
  measures.gdi = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (measures.gdi == 0) measures.gdi = unmeasured;
  return measures;
}

}  // namespace sim
