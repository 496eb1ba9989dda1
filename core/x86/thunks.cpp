// The hook thunks: the only code the game jumps into. Each saves every register and the flags
// in a HookFrame, aligns the stack for C++, calls its dispatcher and continues wherever the
// dispatcher says, with the game's registers (as the dispatcher left them) and stack.
#include "core/x86/asm.h"
#include "core/x86/hook_frame.h"
#include "core/x86/hook_list.h"

static_assert(offsetof(HookFrame, continue_at) == 36);

#define VELKOR_THUNK_ASM(name, ...)                                 \
  ".globl " ASM_SYM(hook_thunk_##name) "\n"                         \
  ASM_HIDDEN(hook_thunk_##name)                                     \
  ASM_SYM(hook_thunk_##name) ":\n"                                  \
  "  push $0\n"                                                     \
  "  pushfl\n"                                                      \
  "  pushal\n"                                                      \
  "  mov %esp, %ebx\n"                                              \
  "  and $-16, %esp\n"                                              \
  "  sub $12, %esp\n"                                               \
  "  push %ebx\n"                                                   \
  "  cld\n"                                                         \
  "  call " ASM_SYM(hook_dispatch_##name) "\n"                      \
  "  mov %ebx, %esp\n"                                              \
  "  mov %eax, 36(%esp)\n"                                          \
  "  popal\n"                                                       \
  "  popfl\n"                                                       \
  "  ret\n"

asm(".text\n" VELKOR_TRAMPOLINE_HOOKS(VELKOR_THUNK_ASM) VELKOR_PATCH_HOOKS(VELKOR_THUNK_ASM));
