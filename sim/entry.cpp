// The stand-in's machine-code glue: the entry every routine jumps to, the ways back to the
// game's caller, and the checked call with which the stand-in's game calls its own routines.
#include "sim/entry.h"

#include <cstddef>

#include "core/x86/asm.h"

static_assert(offsetof(sim::GameCall, target) == 0);

// Entered by JMP from a routine's code with the routine's id pushed. The dispatcher returns
// the stub that undoes the routine's prologue and returns as the routine's convention says.
asm(".text\n"
    ".globl " ASM_SYM(sim_routine_entry) "\n"
    ASM_SYM(sim_routine_entry) ":\n"
    "  pushfl\n"
    "  pushal\n"
    "  mov %esp, %ebx\n"
    "  and $-16, %esp\n"
    "  sub $12, %esp\n"
    "  push %ebx\n"
    "  cld\n"
    "  call " ASM_SYM(sim_routine_dispatch) "\n"
    "  mov %ebx, %esp\n"
    "  mov %eax, 36(%esp)\n"
    "  popal\n"
    "  popfl\n"
    "  ret\n"
#define LEAVE(pops)                                  \
    ".globl " ASM_SYM(sim_leave_frame_##pops) "\n"     \
    ASM_SYM(sim_leave_frame_##pops) ":\n"             \
    "  lea 4(%esp), %esp\n"                            \
    "  ret $" #pops "\n"                               \
    ".globl " ASM_SYM(sim_leave_##pops) "\n"           \
    ASM_SYM(sim_leave_##pops) ":\n"                   \
    "  ret $" #pops "\n"
    LEAVE(0) LEAVE(4) LEAVE(8) LEAVE(12) LEAVE(16)
#undef LEAVE
);

// sim_game_call(GameCall*): the game calls target with every register chosen, including ebp,
// and the stand-in reads back every register and where the stack pointer ended.
extern "C" {
sim::GameCall* sim_current_call;
u32 sim_saved_esp;
u32 sim_call_target;
}

asm(".text\n"
    ".globl " ASM_SYM(sim_game_call) "\n"
    ASM_SYM(sim_game_call) ":\n"
    "  pushal\n"
    "  mov 36(%esp), %eax\n"
    "  mov %eax, " ASM_SYM(sim_current_call) "\n"
    "  mov %esp, " ASM_SYM(sim_saved_esp) "\n"
    "  mov 0(%eax), %ecx\n"
    "  mov %ecx, " ASM_SYM(sim_call_target) "\n"
    "  mov 32(%eax), %ecx\n"   // count
    "  mov 36(%eax), %esi\n"   // args
    "1:\n"
    "  test %ecx, %ecx\n"
    "  jz 2f\n"
    "  dec %ecx\n"
    "  push (%esi,%ecx,4)\n"
    "  jmp 1b\n"
    "2:\n"
    "  mov %esp, 40(%eax)\n"   // esp_before
    "  pushl 80(%eax)\n"       // in_eflags
    "  popfl\n"
    "  mov 8(%eax), %ebx\n"
    "  mov 12(%eax), %ecx\n"
    "  mov 16(%eax), %edx\n"
    "  mov 20(%eax), %esi\n"
    "  mov 24(%eax), %edi\n"
    "  mov 28(%eax), %ebp\n"
    "  mov 4(%eax), %eax\n"
    "  call *" ASM_SYM(sim_call_target) "\n"
    "  pushfl\n"
    "  cld\n"                  // the stand-in's C++ runs with the flag clear, whatever came back
    "  push %eax\n"
    "  mov " ASM_SYM(sim_current_call) ", %eax\n"
    "  pop 48(%eax)\n"         // out eax
    "  pop 76(%eax)\n"         // out eflags
    "  mov %esp, 44(%eax)\n"   // esp_after
    "  mov %ebx, 52(%eax)\n"
    "  mov %ecx, 56(%eax)\n"
    "  mov %edx, 60(%eax)\n"
    "  mov %esi, 64(%eax)\n"
    "  mov %edi, 68(%eax)\n"
    "  mov %ebp, 72(%eax)\n"
    "  mov " ASM_SYM(sim_saved_esp) ", %esp\n"
    "  popal\n"
    "  ret\n");
