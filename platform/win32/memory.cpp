/*
 * Wraps the system's page, heap and cross-process memory calls, each returning success as a bool.
 * Code buffers are made in two steps: code_alloc gives committed read-write pages to write into,
 * and code_seal then makes them execute-read.
 */
#include <windows.h>

#include "platform/platform.h"

namespace plat {

void* code_alloc(u32 size) { return VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE); }

// The instruction cache is flushed after the protection change, so the processor cannot run bytes
// it fetched before the code was written; either step failing returns false.
bool code_seal(void* block, u32 size) {
  DWORD old = 0;
  if (!VirtualProtect(block, size, PAGE_EXECUTE_READ, &old)) return false;
  return FlushInstructionCache(GetCurrentProcess(), block, size) != 0;
}

bool instruction_cache_flush(ProcessHandle process, u32 address, u32 size) {
  return FlushInstructionCache(process, reinterpret_cast<LPCVOID>(static_cast<std::uintptr_t>(address)), size) != 0;
}

// old_protection may be null; when given, it is written whether or not the change succeeded.
bool virtual_protect(void* address, u32 size, u32 protection, u32* old_protection) {
  DWORD old = 0;
  BOOL ok = VirtualProtect(address, size, protection, &old);
  if (old_protection != nullptr) *old_protection = old;
  return ok != 0;
}

// A short read counts as failure, as does a short write below.
bool read_process_memory(ProcessHandle process, u32 address, void* out, u32 size) {
  SIZE_T done = 0;
  return ReadProcessMemory(process, reinterpret_cast<LPCVOID>(address), out, size, &done) != 0 && done == size;
}

bool write_process_memory(ProcessHandle process, u32 address, const void* data, u32 size) {
  SIZE_T done = 0;
  return WriteProcessMemory(process, reinterpret_cast<LPVOID>(address), data, size, &done) != 0 && done == size;
}

void* heap_alloc(u32 size) { return HeapAlloc(GetProcessHeap(), 0, size); }
void heap_free(void* block) { HeapFree(GetProcessHeap(), 0, block); }

}  // namespace plat
