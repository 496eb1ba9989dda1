#pragma once
// Calls into the game's own routines with their register conventions. In the plugin they are
// thunks (core/x86/) that run the game's code, through the hook slot where the routine is
// hooked; unit tests link a recording stand-in instead.
#include "platform/types.h"

void game_print_text(const char* text);  // edi = text, eax = 0; the game's routine without our hook
void game_chat_line(const char* text, u32 arg1, u32 arg2, u32 arg3);
void game_send_chat(const char* text);
void game_set_font(u32 font);
void game_draw_text(const char* text, u32 x, u32 y);
void game_refresh_rect(u32 eax, u32 edx, u32 ecx, u32 stack_argument);
void game_chat_box_refresh();
void game_lobby_print(const char* text);
u32 game_unit_from_id(u32 unit_id);  // unit record address or 0
u32 game_unit_name(u32 unit);        // text address or 0
void game_replay_pause();
void game_move_screen(u32 x, u32 y);
u32 game_command_length(u32 command);
u32 game_save_replay();
void game_recall_group(u32 group);
void game_order_marker(u32 map_x, u32 map_y);
// The observer hooks' calls: the selection refresh (eax = slot), the selection-circle routine
// at its game address (esi = unit, edi = slot), the circle drawing (esi = sprite, ecx = owner,
// eax = colour) and the drawing routine with its two arguments and 0.
void game_selection_update(u32 slot);
void game_selection_circle_call(u32 unit, u32 slot);
void game_draw_selection_circle(u32 sprite, u32 owner, u32 colour);
u32 game_draw_with_value(u32 arg1, u32 arg2, u32 arg3);

// The game's own code of a hooked routine, run from inside its handler with the registers the
// game's caller passed.
void game_start_routine();
void game_frame_routine();
u32 game_replay_saved_routine();
u32 game_replay_block_routine(u32 arg1, u32 arg2, u32 arg3, u32 arg4);
void game_lobby_update_routine();
