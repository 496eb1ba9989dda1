#pragma once
// The register frame a hook thunk builds on the game's stack before it calls its dispatcher:
// PUSH 0 (the continuation), PUSHFD, PUSHAD. The dispatcher may change any register; the
// thunk restores them all and "returns" to the continuation it gets back, with the game's
// stack exactly as it was on entry.
#include <cstring>
#include <initializer_list>

#include "platform/types.h"

struct HookFrame {
  u32 edi, esi, ebp, esp_before_pushad, ebx, edx, ecx, eax;
  u32 eflags;
  u32 continue_at;
  // Followed by the game's stack: for a trampoline or call-patch hook, the return address
  // and then the stack arguments.
  u32 stack(u32 index) const {
    u32 value;
    std::memcpy(&value, reinterpret_cast<const u8*>(&continue_at + 1) + 4 * index, sizeof value);
    return value;
  }
  u32 argument(u32 index) const { return stack(1 + index); }
};
static_assert(sizeof(HookFrame) == 40);

inline u32 code_address(void (*code)()) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(code)); }

// Registers handed to a game routine and read back from it.
struct GameRegs {
  u32 eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0, ebp = 0;
};

// Calls target with every register as given and the stack arguments (args[0] nearest the
// return address); the registers come back as the routine left them. The routine returns to a
// landing stub chosen by how many argument bytes it leaves for the caller to remove.
extern "C" void vlk_game_call_landing(GameRegs* regs, u32 target, const u32* args, u32 count, u32 landing);
extern "C" void vlk_landing_0();
extern "C" void vlk_landing_4();
extern "C" void vlk_landing_8();
extern "C" void vlk_landing_12();
extern "C" void vlk_landing_16();
extern "C" void vlk_landing_frame();


// Calls a routine for the plugin: ebp holds the plugin's frame, whatever arguments the routine
// removes (regs->ebp is not used).
inline void vlk_game_call(GameRegs* regs, u32 target, const u32* args, u32 count) {
  regs->ebp = 0;
  vlk_game_call_landing(regs, target, args, count, code_address(vlk_landing_frame));
}

// Calls a routine with the game caller's ebp (regs->ebp); the routine removes `popped` of its
// argument bytes itself.
inline void vlk_game_call_as_caller(GameRegs* regs, u32 target, const u32* args, u32 count, u32 popped) {
  void (*const landings[])() = {vlk_landing_0, vlk_landing_4, vlk_landing_8, vlk_landing_12, vlk_landing_16};
  vlk_game_call_landing(regs, target, args, count, code_address(landings[(4 * count - popped) / 4]));
}

// Continuations that return to the game's caller, removing 0, 12 or 16 bytes of arguments.
extern "C" void vlk_return_0();
extern "C" void vlk_return_12();
extern "C" void vlk_return_16();
