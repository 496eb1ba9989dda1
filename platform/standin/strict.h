#pragma once
// What Windows would not forgive, in the stand-in: the game image mapped with its sections'
// protections, the loader lock around a library's entry point, critical sections that must be
// created before use. Each breach is reported as a fault (the game stand-in prints it as a
// "fault TEXT" line) and the process goes on as far as it can, so that one run shows them all.
#include "platform/platform.h"

namespace stand_in {

// ---- faults -------------------------------------------------------------------------------
using FaultObserver = void (*)(const char* text);
void set_fault_observer(FaultObserver observer);
// Reports at once (from ordinary code, any thread).
void report_fault(const char* text);
// Reports the faults that the memory guard noted inside its signal handler, and puts the
// protection of the pages it had to open back; and code written without FlushInstructionCache
// or left writable and executable (each page once). Callers choose safe points (after each game
// event), since a signal handler can report nothing itself.
void faults_drain();

// ---- sections -------------------------------------------------------------------------------
// Gives pages the protection of a section of an image (plat::PROTECT_*, or PROTECT_READ): what
// virtual_protect later reports as their former protection. A write into a section without
// write access is caught (once the guard is installed): the write goes through, the fault is
// noted for faults_drain.
enum : u32 { PROTECT_READ = 0x02 };
void protect_section(u32 address, u32 size, u32 protection);
// Forgets every section (their pages stay as they are) and the code writes noted so far.
void sections_clear();
// The SIGSEGV handler that catches writes into sections; other faults crash as before.
void memory_guard_install();
// A write by the stand-in's own game (laying out its code, a scenario's poke): the section's
// protection is lifted for it and put back.
void section_write(u32 address, const void* bytes, u32 length);

// ---- the loader lock -----------------------------------------------------------------------
// Held around a library's entry point, as Windows does: threads started meanwhile do not run
// until it is released, and a wait on a thread by the holder is a fault (on Windows, a hang).
void loader_lock_enter();
void loader_lock_leave();
bool loader_lock_held();

}  // namespace stand_in
