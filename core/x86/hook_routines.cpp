// The game routines that hooked handlers run in their course (game_calls.h), for the game's
// caller of the hook, and the hook slots.
#include "core/x86/hook_routines.h"

#include "core/game_calls.h"
#include "core/game_map.h"
#include "core/x86/hook_list.h"

#define VELKOR_DEFINE_SLOT(name, routine) u32 hook_slot_##name = (routine).address;
VELKOR_TRAMPOLINE_HOOKS(VELKOR_DEFINE_SLOT)
#undef VELKOR_DEFINE_SLOT

namespace {

HookFrame* frames[static_cast<u32>(RoutineHook::count)] = {};

HookFrame* frame_of(RoutineHook hook) { return frames[static_cast<u32>(hook)]; }

// Runs a hooked routine for the game's caller: the caller's registers go in, and what the
// routine leaves in them goes back to the caller. `popped`: argument bytes it removes.
u32 run_for_caller(HookFrame* frame, u32 slot, GameRoutine routine, std::initializer_list<u32> args = {},
                   u32 popped = 0) {
  GameRegs regs{frame->eax, frame->ebx, frame->ecx, frame->edx, frame->esi, frame->edi, frame->ebp};
  vlk_game_call_as_caller(&regs, slot_or(slot, routine), args.begin(), static_cast<u32>(args.size()), popped);
  frame->eax = regs.eax;
  frame->ebx = regs.ebx;
  frame->ecx = regs.ecx;
  frame->edx = regs.edx;
  frame->esi = regs.esi;
  frame->edi = regs.edi;
  frame->ebp = regs.ebp;
  return regs.eax;
}

}  // namespace

void hook_frame_record(RoutineHook hook, HookFrame* frame) { frames[static_cast<u32>(hook)] = frame; }

void game_start_routine() { run_for_caller(frame_of(RoutineHook::game_start), hook_slot_game_start, game::game_start); }
void game_frame_routine() { run_for_caller(frame_of(RoutineHook::frame), hook_slot_frame, game::game_frame); }
u32 game_replay_saved_routine() {
  return run_for_caller(frame_of(RoutineHook::replay_saved), hook_slot_replay_saved, game::game_replay_saved);
}
void game_lobby_update_routine() {
  run_for_caller(frame_of(RoutineHook::lobby_update), hook_slot_lobby_update, game::game_lobby_update);
}
u32 game_replay_block_routine(u32 arg1, u32 arg2, u32 arg3, u32 arg4) {
  return run_for_caller(frame_of(RoutineHook::replay_block), hook_slot_replay_block, game::game_replay_block,
                        {arg1, arg2, arg3, arg4}, 16);
}
