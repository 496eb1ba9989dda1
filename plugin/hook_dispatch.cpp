// The dispatchers behind the hook thunks (core/x86/thunks.cpp calls them by name): they wire
// each hook of the game's code to its subsystem's handler (plain C++ functions), handing over
// the game's registers and stack arguments, and choose where the game goes on.
#include "commands/command_parse.h"
#include "core/game_calls.h"
#include "core/game_map.h"
#include "core/overlay.h"
#include "core/x86/hook_frame.h"
#include "core/x86/hook_list.h"
#include "core/x86/hook_routines.h"
#include "game/actions.h"
#include "game/game_events.h"
#include "game/observer.h"
#include "online/im_bridge.h"
#include "online/lobby.h"
#include "replay/rwt_record.h"

namespace {

const char* text_at(u32 address) { return address != 0 ? game_chars(address) : nullptr; }

u32 return_to_caller() { return code_address(vlk_return_0); }

}  // namespace

extern "C" {

u32 hook_dispatch_chat_line(HookFrame* frame) {
  if (on_chat_line(text_at(frame->eax), frame->argument(0), frame->argument(1), frame->argument(2)))
    return slot_or(hook_slot_chat_line, game::game_chat_line);
  return code_address(vlk_return_12);  // hidden: the routine would have removed its 12 bytes
}

u32 hook_dispatch_print_text(HookFrame* frame) {
  if (frame->edi != 0) whisper_capture(text_at(frame->edi));
  frame->eax = 0;
  return slot_or(hook_slot_print_text, game::game_print_text);
}

u32 hook_dispatch_game_start(HookFrame* frame) {
  hook_frame_record(RoutineHook::game_start, frame);
  on_game_start();
  return return_to_caller();
}

u32 hook_dispatch_frame(HookFrame* frame) {
  hook_frame_record(RoutineHook::frame, frame);
  on_frame();
  return return_to_caller();
}

u32 hook_dispatch_replay_saved(HookFrame* frame) {
  hook_frame_record(RoutineHook::replay_saved, frame);
  frame->eax = on_replay_saved();
  return return_to_caller();
}

u32 hook_dispatch_send_chat(HookFrame* frame) {
  if (command_parse(text_at(frame->esi)) != 0) return return_to_caller();
  return slot_or(hook_slot_send_chat, game::game_send_chat);
}

u32 hook_dispatch_select_command(HookFrame* frame) {
  on_select_command(frame->argument(0));
  return slot_or(hook_slot_select_command, game::game_select_command);
}

u32 hook_dispatch_order_command(HookFrame* frame) {
  on_order_command(frame->eax);
  return slot_or(hook_slot_order_command, game::game_order_command);
}

u32 hook_dispatch_target_command(HookFrame* frame) {
  on_target_command(frame->eax);
  return slot_or(hook_slot_target_command, game::game_target_command);
}

// Entered by the call at game_end_site: its return address is game_end_continue.
u32 hook_dispatch_game_end(HookFrame* frame) {
  on_game_end(frame->ecx);
  frame->eax = game::active_player_id.get();  // the displaced MOV EAX, [active_player_id]
  return return_to_caller();
}

u32 hook_dispatch_chat_format(HookFrame* frame) {
  chat_format_fix(frame->ecx);
  return return_to_caller();
}

// Observer hooks.
u32 hook_dispatch_selection_refresh(HookFrame* frame) {
  if (!selection_refresh(frame->eax)) return return_to_caller();
  return game::selection_refresh_resume.address;  // past the game's own code of the routine
}

u32 hook_dispatch_selection_store(HookFrame* frame) {
  selection_store(frame->esi, frame->edi, frame->ebx);
  frame->eax = 1;
  return return_to_caller();
}

u32 hook_dispatch_selection_circle(HookFrame* frame) {
  selection_circle(frame->esi, frame->edi);
  return return_to_caller();
}

u32 hook_dispatch_draw_player_value(HookFrame* frame) {
  frame->eax = draw_player_value(frame->argument(0), frame->argument(1), frame->argument(2));
  return return_to_caller();
}

u32 hook_dispatch_view_mode(HookFrame* frame) {
  frame->eax = view_mode();
  return return_to_caller();
}

// The displaced prologue: CMP WORD [ECX+22h], 0 and the jump on zero that follows it.
u32 hook_dispatch_status_begin(HookFrame* frame) {
  status_begin();
  constexpr u32 zero_flag = 0x40;
  bool zero = game_load<u16>(frame->ecx + 0x22) == 0;
  frame->eflags = zero ? (frame->eflags | zero_flag) : (frame->eflags & ~zero_flag);
  return zero ? game::status_begin_zero.address : game::status_begin_nonzero.address;
}

u32 hook_dispatch_status_end(HookFrame*) {
  status_end();
  return slot_or(hook_slot_status_end, game::game_status_end);
}

u32 hook_dispatch_overlay_text(HookFrame* frame) {
  overlay_text_draw();
  frame->eax = (frame->eax & 0xFFFFFF00u) | game::map_reveal_byte.get();  // MOV AL, [map_reveal_byte]
  return game::overlay_text_continue.address;
}

u32 hook_dispatch_overlay_refresh(HookFrame* frame) {
  overlay_refresh();
  frame->edx = game::refresh_dword.get();  // MOV EDX, [refresh_dword]
  return game::overlay_refresh_continue.address;
}

// Plugin-user detection: the scan runs after the game's lobby routine; the resets and the
// slot-left handler do their work and then let the game's routine run.
u32 hook_dispatch_lobby_update(HookFrame* frame) {
  hook_frame_record(RoutineHook::lobby_update, frame);
  lobby_scan_hook();
  return return_to_caller();
}
u32 hook_dispatch_lobby_reset_a(HookFrame*) {
  lobby_reset_hook();
  return slot_or(hook_slot_lobby_reset_a, game::game_lobby_reset_a);
}
u32 hook_dispatch_lobby_reset_b(HookFrame*) {
  lobby_reset_hook();
  return slot_or(hook_slot_lobby_reset_b, game::game_lobby_reset_b);
}
u32 hook_dispatch_lobby_slot_left(HookFrame* frame) {
  lobby_slot_left_hook(frame->eax & 0xFF);  // the slot index in AL
  return slot_or(hook_slot_lobby_slot_left, game::game_lobby_slot_left);
}

u32 hook_dispatch_replay_block(HookFrame* frame) {
  hook_frame_record(RoutineHook::replay_block, frame);
  frame->eax = on_replay_block(frame->argument(0), frame->argument(1), frame->argument(2), frame->argument(3));
  return code_address(vlk_return_16);
}

// Entered by a jump: all registers go back unchanged, and the game's displaced bytes run.
u32 hook_dispatch_command_recorded(HookFrame* frame) {
  on_command_recorded(frame->ebx, frame->esi);
  return command_recorded_resume;
}

u32 hook_dispatch_replay_command(HookFrame* frame) {
  on_replay_command(frame->eax);
  frame->ecx = frame->eax;  // the displaced MOV ECX, EAX; MOVZX EAX, BYTE [ECX]
  frame->eax = game_load<u8>(frame->ecx);
  return game::replay_command_continue.address;
}

}  // extern "C"
