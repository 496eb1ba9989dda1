#pragma once
// Memory as the benchmarks see it: a game process's heap keeps what it grew into from one game
// to the next, and the first touch of a page costs a page fault (10 to 15 microseconds on this
// project's virtual machine, well under one on a plain PC).
#include "platform/types.h"

// Lets the heap keep the memory it grew into (no trimming, no separate mappings for large
// blocks), so that a benchmark's later runs use memory an earlier run touched.
void heap_keeps_memory();
// Page faults of the calling thread so far.
u64 thread_page_faults();
// What one page fault costs here: the median of 1000 first writes into fresh pages.
u32 page_fault_ns();
