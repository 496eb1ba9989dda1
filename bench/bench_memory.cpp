/*
 * Tunes glibc malloc so the heap keeps its memory, counts the calling thread's minor page faults,
 * and times one page fault as the median of first writes into fresh anonymous pages.
 */
#include "bench/bench_memory.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <vector>

// A 256 MiB trim threshold and 32 MiB mmap threshold keep freed and large blocks inside the heap.
void heap_keeps_memory() {
  ::mallopt(M_TRIM_THRESHOLD, 256 << 20);
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

u64 thread_page_faults() {
  struct rusage usage{};
  ::getrusage(RUSAGE_THREAD, &usage);
  return static_cast<u64>(usage.ru_minflt);
}

u32 page_fault_ns() {
  using Clock = std::chrono::steady_clock;
  constexpr std::size_t pages = 1000, page = 4096;
  void* mapped = ::mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // Returns 0 when mapping fails.
  if (mapped == MAP_FAILED) return 0;
  // Volatile keeps each write in place, so each touch faults.
  auto* memory = static_cast<volatile char*>(mapped);
  std::vector<u32> ns;
  for (std::size_t i = 0; i < pages; ++i) {
    Clock::time_point begin = Clock::now();
    memory[i * page] = 1;
    ns.push_back(static_cast<u32>(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count()));
  }
  ::munmap(mapped, pages * page);
  std::sort(ns.begin(), ns.end());
  // With 1000 samples, the median is ns[500].
  return ns[pages / 2];
}
