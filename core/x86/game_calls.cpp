// The game's routines as the plugin calls them, with their register conventions.
#include "core/game_calls.h"

#include "core/game_map.h"
#include "core/x86/hook_frame.h"
#include "core/x86/hook_list.h"

namespace {

// The 32-bit address the game's code uses for a text of the plugin.
u32 address_of(const char* text) { return game_address_of(text); }

// regs is a copy: what the routine leaves in the registers is lost here except eax, which is
// returned. args[0] goes nearest the return address. vlk_game_call keeps the plugin's frame in
// ebp, so the routine may remove any number of the argument bytes.
u32 call(GameRegs regs, u32 target, std::initializer_list<u32> args = {}) {
  vlk_game_call(&regs, target, args.begin(), static_cast<u32>(args.size()));
  return regs.eax;
}

}  // namespace

void game_print_text(const char* text) {
  // Hooked routines are entered through their slot, which is their trampoline once installed, or
  // the routine itself when the hook failed.
  call({.eax = 0, .edi = address_of(text)}, slot_or(hook_slot_print_text, game::game_print_text));
}

void game_chat_line(const char* text, u32 arg1, u32 arg2, u32 arg3) {
  call({.eax = address_of(text)}, slot_or(hook_slot_chat_line, game::game_chat_line), {arg1, arg2, arg3});
}

void game_send_chat(const char* text) {
  // The same text address goes in both edx and esi.
  call({.edx = address_of(text), .esi = address_of(text)}, slot_or(hook_slot_send_chat, game::game_send_chat));
}

void game_set_font(u32 font) { call({.ecx = font}, game::game_set_font.address); }

void game_draw_text(const char* text, u32 x, u32 y) {
  // The caller pushes 1, then y; the routine removes y.
  call({.eax = address_of(text), .ebx = 1, .esi = x}, game::game_draw_text.address, {y, 1});
}

void game_refresh_rect(u32 eax, u32 edx, u32 ecx, u32 stack_argument) {
  call({.eax = eax, .ecx = ecx, .edx = edx}, game::game_refresh_rect.address, {stack_argument});
}

void game_chat_box_refresh() {
  // edi points into the chat box record at its redraw_part offset, not at the record's start.
  call({.edi = game::chat_box.get() + game::chat_box_record::redraw_part}, game::game_chat_box_refresh.address);
}

void game_lobby_print(const char* text) {
  // ecx has every bit set.
  call({.eax = address_of(text), .ecx = 0xFFFFFFFF, .edx = address_of(text)}, game::game_lobby_print.address);
}

u32 game_unit_from_id(u32 unit_id) { return call({.ecx = unit_id}, game::game_unit_from_id.address); }

u32 game_unit_name(u32 unit) { return call({.ecx = unit}, game::game_unit_name.address); }

void game_replay_pause() { call({}, game::game_replay_pause.address); }

void game_move_screen(u32 x, u32 y) { call({.eax = x, .ecx = y}, game::game_move_screen.address); }

u32 game_command_length(u32 command) { return call({.edx = command}, game::game_command_length.address); }

u32 game_save_replay() { return call({}, game::game_save_replay.address); }

void game_recall_group(u32 group) {
  // The group number is in every register and in the one stack argument.
  call({.eax = group, .ebx = group, .ecx = group, .edx = group, .esi = group, .edi = group},
       game::game_recall_group.address, {group});
}

// The order is crossed: y goes in eax and x in ecx.
void game_order_marker(u32 map_x, u32 map_y) { call({.eax = map_y, .ecx = map_x}, game::game_order_marker.address); }

void game_selection_update(u32 slot) { call({.eax = slot}, game::game_selection_update.address); }

void game_selection_circle_call(u32 unit, u32 slot) {
  call({.esi = unit, .edi = slot}, game::game_selection_circle.address);
}

void game_draw_selection_circle(u32 sprite, u32 owner, u32 colour) {
  call({.eax = colour, .ecx = owner, .esi = sprite}, game::game_draw_selection_circle.address);
}

// No register input; the three values are stack arguments, and eax is returned.
u32 game_draw_with_value(u32 arg1, u32 arg2, u32 arg3) {
  return call({}, game::game_draw_with_value.address, {arg1, arg2, arg3});
}
