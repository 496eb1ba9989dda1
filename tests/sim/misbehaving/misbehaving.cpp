// A library that the game stand-in loads in place of the plugin and that breaks one rule of
// Windows in the game's process (chosen by MISBEHAVIOUR at build time). Each must earn its
// "fault" line from the stand-in; the plugin itself must earn none.
#include <cstring>

#include "core/game_map.h"
#include "core/loader_patch.h"
#include "core/x86_encoding.h"
#include "platform/platform.h"
#include "platform/standin/paths.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

enum Misbehaviour {
  code_write,
  attach_wait,
  early_lock,
  direction_flag,
  caller_register,
  attach_fails,
  code_left_writable,
  code_unflushed
};

namespace {

bool in_game_process() {
  char exe[260];
  plat::module_file_name(nullptr, exe, sizeof exe);
  return strncasecmp(stand_in::base_name(exe), "starcraft", 9) == 0;
}

unsigned PLAT_CALLBACK idle_thread(void*) { return 0; }

plat::CriticalSection lock;

// Returns to the game's caller with the direction flag set.
extern "C" void misbehaving_hook();
asm(".text\n"
    ".globl misbehaving_hook\n"
    "misbehaving_hook:\n"
    "  std\n"
    "  ret\n");

// Hooks the site inside the game's text drawing (its MOV AL, [map_reveal_byte] moved here) and
// hands back to the game with edx changed, which the game's code after the site still uses.
static_assert(game::game_overlay_text.address == 0x0048C3F0 && game::map_reveal_byte.address == 0x0063F940);
extern "C" void misbehaving_register_hook();
asm(".text\n"
    ".globl misbehaving_register_hook\n"
    "misbehaving_register_hook:\n"
    "  movl $0x5A5A5A5A, %edx\n"
    "  movb 0x0063F940, %al\n"
    "  pushl $0x0048C3F5\n"
    "  ret\n");

// A JMP to hook written over the game's code at, the proper way.
void divert(u32 at, void (*hook)()) {
  const Branch32 jump{OPCODE_JMP, branch_displacement(at, static_cast<u32>(reinterpret_cast<std::uintptr_t>(hook)))};
  plat::write_process_memory(plat::current_process(), at, &jump, sizeof jump);
  plat::instruction_cache_flush(plat::current_process(), at, sizeof jump);
}

// Two NOPs over the game's conditional jump, with the page made writable for them; restore:
// whether its protection goes back.
void nops_written(bool restore) {
  void* at = reinterpret_cast<void*>(static_cast<std::uintptr_t>(game::nop_patch_site.address));
  u32 old_protection = 0;
  plat::virtual_protect(at, 2, plat::PROTECT_RWX, &old_protection);
  *static_cast<volatile u16*>(at) = 0x9090;
  if (restore) plat::virtual_protect(at, 2, old_protection, &old_protection);
}

void misbehave() {
  switch (MISBEHAVIOUR) {
    case code_write:
      // Two NOPs over the game's conditional jump, written straight into its code.
      *reinterpret_cast<volatile u16*>(static_cast<std::uintptr_t>(game::nop_patch_site.address)) = 0x9090;
      break;
    case attach_wait: {
      plat::ThreadHandle thread = plat::thread_start(idle_thread, nullptr);
      plat::thread_wait(thread);
      plat::thread_close(thread);
      break;
    }
    case early_lock:
      plat::critical_section_enter(&lock);
      plat::critical_section_leave(&lock);
      plat::critical_section_init(&lock);
      break;
    case direction_flag: divert(game::game_start.address, misbehaving_hook); break;
    case caller_register: divert(game::game_overlay_text.address, misbehaving_register_hook); break;
    case attach_fails: break;  // not a misbehaviour: the loader must still call the detach
    case code_left_writable:
      nops_written(false);
      plat::instruction_cache_flush(plat::current_process(), game::nop_patch_site.address, 2);
      break;
    case code_unflushed: nops_written(true); break;
  }
}

}  // namespace

EXPORT int DllMain(void*, unsigned long reason, void*) {
  if (!in_game_process()) return 1;
  if (reason == 1) misbehave();
  if (MISBEHAVIOUR == attach_fails) {
    if (reason == 1) return 0;
    plat::message_box(nullptr, "detached after a failed attach", "Misbehaving", plat::BOX_OK);
  }
  return 1;
}

EXPORT void QPLGetName(char* out) { std::strcpy(out, "Misbehaving"); }
EXPORT int QPLGetBuildversion() { return 1; }
EXPORT int QPLGetStarcraftBuild() { return 7; }
EXPORT bool ApplyPatch(plat::ProcessHandle process) { return loader_patch_apply(process); }
