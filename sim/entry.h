#pragma once
// The stand-in's game calling one of its routines (or whatever the plugin put there).
#include <cstddef>

#include "platform/types.h"

namespace sim {

struct GameCall {
  u32 target;
  u32 eax, ebx, ecx, edx, esi, edi, ebp;  // registers going in
  u32 count;                              // stack arguments
  const u32* args;                        // args[0] nearest the return address
  u32 esp_before;                         // esp with the arguments pushed, before CALL
  u32 esp_after;                          // esp after the routine returned
  u32 out_eax, out_ebx, out_ecx, out_edx, out_esi, out_edi, out_ebp, out_eflags;
  u32 in_eflags;                          // flags going in (the direction flag clear)

  // Bytes of arguments the routine removed.
  u32 popped() const { return esp_after - esp_before; }
};

}  // namespace sim

extern "C" void sim_game_call(sim::GameCall* call);
// The state of the call in progress (sim_game_call keeps it here while the routine runs).
extern "C" sim::GameCall* sim_current_call;
extern "C" u32 sim_saved_esp;
extern "C" u32 sim_call_target;

static_assert(offsetof(sim::GameCall, count) == 32 && offsetof(sim::GameCall, args) == 36 &&
              offsetof(sim::GameCall, esp_before) == 40 && offsetof(sim::GameCall, out_eax) == 48 &&
              offsetof(sim::GameCall, out_ebp) == 72 && offsetof(sim::GameCall, out_eflags) == 76 &&
              offsetof(sim::GameCall, in_eflags) == 80);

namespace sim {
// The flags a hook must hand on unchanged where the game's code goes on after it: the status
// flags and the direction flag.
inline constexpr u32 checked_flags = 0x08D5 | 0x0400;
inline constexpr u32 direction_flag = 0x0400;
}  // namespace sim
