// The one routine that enters game code with chosen registers, its landing stubs, and the
// return stubs of the hook dispatchers.
#include "core/x86/asm.h"
#include "core/x86/hook_frame.h"

static_assert(offsetof(GameRegs, eax) == 0 && offsetof(GameRegs, ebx) == 4 && offsetof(GameRegs, ecx) == 8 &&
              offsetof(GameRegs, edx) == 12 && offsetof(GameRegs, esi) == 16 && offsetof(GameRegs, edi) == 20 &&
              offsetof(GameRegs, ebp) == 24);

// Our frame pointer is kept on the stack just above the arguments. The routine gets every
// register and returns to a landing stub that finds our frame again: vlk_landing_frame, when
// regs->ebp is 0, keeps our frame in ebp for the call (every game routine preserves ebp), so
// it does not matter how many argument bytes the routine removes; the others, used when the
// routine must see the game caller's ebp, know how many argument bytes are left.
asm(".text\n"
    ".globl " ASM_SYM(vlk_game_call_landing) "\n" ASM_HIDDEN(vlk_game_call_landing)
    ASM_SYM(vlk_game_call_landing) ":\n"
    "  push %ebp\n"
    "  push %ebx\n"
    "  push %esi\n"
    "  push %edi\n"
    "  mov %esp, %ebp\n"          // 20(%ebp) regs, 24 target, 28 args, 32 count, 36 landing
    "  push %ebp\n"               // found again by the landing stub
    "  mov 32(%ebp), %ecx\n"
    "  mov 28(%ebp), %esi\n"
    "1:\n"
    "  test %ecx, %ecx\n"
    "  jz 2f\n"
    "  dec %ecx\n"
    "  push (%esi,%ecx,4)\n"
    "  jmp 1b\n"
    "2:\n"
    "  push 36(%ebp)\n"           // the return address: the landing stub
    "  push 24(%ebp)\n"           // RET below jumps to the routine
    "  mov 20(%ebp), %eax\n"
    "  mov 24(%eax), %ecx\n"
    "  test %ecx, %ecx\n"
    "  jnz 4f\n"
    "  mov %ebp, %ecx\n"         // no ebp given: our frame stays in ebp
    "4:\n"
    "  mov 4(%eax), %ebx\n"
    "  mov 12(%eax), %edx\n"
    "  mov 16(%eax), %esi\n"
    "  mov 20(%eax), %edi\n"
    "  mov %ecx, %ebp\n"
    "  mov 8(%eax), %ecx\n"
    "  mov 0(%eax), %eax\n"
    "  cld\n"
    "  ret\n"
    ".globl " ASM_SYM(vlk_landing_frame) "\n" ASM_HIDDEN(vlk_landing_frame)
    ASM_SYM(vlk_landing_frame) ":\n"
    "  push %ebp\n"
    "  push %eax\n"
    "  jmp 3f\n"
#define LANDING(left)                                \
    ".globl " ASM_SYM(vlk_landing_##left) "\n"         \
    ASM_HIDDEN(vlk_landing_##left)                     \
    ASM_SYM(vlk_landing_##left) ":\n"                  \
    "  push %ebp\n"                                    \
    "  push %eax\n"                                    \
    "  mov 8+" #left "(%esp), %ebp\n"                  \
    "  jmp 3f\n"
    LANDING(0) LANDING(4) LANDING(8) LANDING(12) LANDING(16)
#undef LANDING
    "3:\n"
    "  mov 20(%ebp), %eax\n"
    "  pop 0(%eax)\n"
    "  pop 24(%eax)\n"
    "  mov %ebx, 4(%eax)\n"
    "  mov %ecx, 8(%eax)\n"
    "  mov %edx, 12(%eax)\n"
    "  mov %esi, 16(%eax)\n"
    "  mov %edi, 20(%eax)\n"
    "  mov %ebp, %esp\n"
    "  pop %edi\n"
    "  pop %esi\n"
    "  pop %ebx\n"
    "  pop %ebp\n"
    "  ret\n"
    ".globl " ASM_SYM(vlk_return_0) "\n" ASM_HIDDEN(vlk_return_0)
    ASM_SYM(vlk_return_0) ":\n"
    "  ret\n"
    ".globl " ASM_SYM(vlk_return_12) "\n" ASM_HIDDEN(vlk_return_12)
    ASM_SYM(vlk_return_12) ":\n"
    "  ret $12\n"
    ".globl " ASM_SYM(vlk_return_16) "\n" ASM_HIDDEN(vlk_return_16)
    ASM_SYM(vlk_return_16) ":\n"
    "  ret $16\n");
