#pragma once
// The address map of StarCraft: Brood War 1.14 (game build 7): every game address the plugin
// uses, named once, typed and grouped by concern. The version check at start-up guards it.
#include "core/game_memory.h"

// A game variable of type T.
template <typename T>
struct GameVar {
  u32 address;
  T get() const { return game_load<T>(address); }
  void set(T value) const { game_store<T>(address, value); }
};

// A fixed-size text buffer of the game.
template <u32 Size>
struct GameText {
  u32 address;
  static constexpr u32 size = Size;
  char* chars() const { return game_chars(address); }
};

// A table of Count records of Stride bytes.
template <u32 Count, u32 Stride>
struct GameTable {
  u32 address;
  static constexpr u32 count = Count;
  static constexpr u32 stride = Stride;
  u32 entry(u32 index) const { return address + index * Stride; }
};

// A field at an offset inside a game record.
template <typename T>
struct GameField {
  u32 offset;
  T get(u32 record) const { return game_load<T>(record + offset); }
  void set(u32 record, T value) const { game_store<T>(record + offset, value); }
};

// A game routine, called with the register conventions noted beside it.
struct GameRoutine {
  u32 address;
};

// A place in the game's code: a hook target, a continuation or a patch site.
struct GameCode {
  u32 address;
};

namespace game {

// ---- the executable image ------------------------------------------------------------------
// Where the system maps StarCraft.exe (every version: it carries no relocations). Its headers
// and resources there tell the version before any address below is trusted.
inline constexpr u32 image_base = 0x00400000;

// ---- game and screen state -------------------------------------------------------------------
inline constexpr GameVar<u32> game_state{0x005958CC};        // 3 while a game or replay is on screen
inline constexpr GameVar<u32> game_frame_count{0x0057E204};  // frames of the running game or replay
inline constexpr GameVar<u8> lobby_gate_a{0x006D35A8};       // 0 while the pre-game lobby is shown
inline constexpr GameVar<u8> lobby_gate_b{0x00652E28};       // non-zero while the lobby is shown
inline constexpr GameVar<u32> screen_x{0x00627454};          // view's top-left map position
inline constexpr GameVar<u32> screen_y{0x00627470};
inline constexpr GameVar<u8> map_reveal_byte{0x0063F940};   // loaded by the code at overlay_text_hook
inline constexpr GameVar<u32> refresh_dword{0x006D3D48};     // loaded by the code at overlay_refresh_hook

// ---- players -------------------------------------------------------------------------------
inline constexpr GameText<32> local_player_name{0x0057DE7C};
inline constexpr GameVar<u32> local_player_id{0x00511678};
inline constexpr GameVar<u8> command_player{0x0051167C};     // slot whose command is handled
inline constexpr GameVar<u32> active_player_id{0x00511684};  // slot whose resources are shown
inline constexpr GameVar<u32> selection_player_id{0x00511688};

// 8 records of 36 bytes: u32 player id (0xFFFFFFFF: empty) and the name.
inline constexpr GameTable<8, 36> replay_player_table{0x0057DEC4};
inline constexpr GameTable<8, 36> game_player_table{0x0063ED1C};
namespace player_record {
inline constexpr GameField<u32> id{0};
inline constexpr u32 name = 7;
inline constexpr u32 empty_id = 0xFFFFFFFF;
}  // namespace player_record

inline constexpr GameTable<8, 72> player_name_table{0x0059A3A0};  // NUL-terminated name at +0
namespace player_name_record {
inline constexpr GameField<u32> occupied{64};  // non-zero for a slot that takes part
}
inline constexpr GameTable<12, 168> lobby_slot_labels{0x0068C700};

// u32 per slot; an observer has at most 50 / at most 1 / exactly 0.
inline constexpr GameTable<8, 4> player_counter_a{0x0057E0B8};
inline constexpr GameTable<8, 4> player_counter_b{0x00580DAC};
inline constexpr GameTable<8, 4> player_counter_c{0x0057E0E8};

// ---- units and selections --------------------------------------------------------------------
inline constexpr GameVar<u32> focus_unit{0x00627480};                  // unit record or 0
inline constexpr GameTable<8, 48> player_selection_table{0x006274B0};  // 12 unit pointers a slot
inline constexpr GameTable<8, 864> hotkey_group_table{0x0057EE28};     // 18 groups of 12 u32
namespace unit_record {
inline constexpr GameField<u16> analysed_word{9};  // non-zero for a unit worth analysing
inline constexpr GameField<u32> sprite{12};
inline constexpr GameField<u16> map_x{0x28};
inline constexpr GameField<u16> map_y{0x2A};
inline constexpr GameField<u8> owner{0x4C};
}  // namespace unit_record
namespace sprite_record {
inline constexpr GameField<u8> visibility{12};  // bit n: visible to slot n
}

// ---- chat box ---------------------------------------------------------------------------------
inline constexpr GameVar<u32> chat_box{0x00689B88};  // the chat entry box record
inline constexpr GameVar<u8> chat_box_open{0x00689B8C};
namespace chat_box_record {
inline constexpr u32 redraw_part = 0x56;
inline constexpr GameField<u32> text{0x6A};  // pointer to the text buffer
inline constexpr u32 cursor = 0x94;          // u32 cursor position
}  // namespace chat_box_record

// The record in ecx at chat_format_site.
namespace chat_format_record {
inline constexpr GameField<u32> text{0x14};
inline constexpr GameField<u8> kind{0x18};
}  // namespace chat_format_record

// ---- replays ---------------------------------------------------------------------------------
inline constexpr GameText<260> replay_file_path{0x0057ED04};
inline constexpr GameText<260> replay_name_buffer{0x0051AF98};
inline constexpr GameVar<u32> replay_control{0x00595B84};  // replay reader state
namespace replay_control_record {
inline constexpr GameField<u32> next_block_frame{0x1C};  // pointer to the next block's frame
}
inline constexpr GameVar<u32> replay_view_flag{0x00595850};
inline constexpr GameVar<u32> replay_pause_block{0x006CEB98};

// ---- fonts -------------------------------------------------------------------------------------
inline constexpr GameVar<u32> overlay_font{0x006CBADC};
inline constexpr GameVar<u32> default_font{0x006CBAE0};
inline constexpr GameVar<u32> banner_title_font{0x006CBAE4};

// ---- observer drawing ------------------------------------------------------------------------------
inline constexpr GameVar<u8> observer_view_mode{0x0059583D};
inline constexpr GameTable<256, 1> selection_circle_colors{0x00580D9E};
inline constexpr GameTable<256, 8> drawing_values{0x00523098};
inline constexpr GameVar<u32> drawing_value_a{0x0050BDC2};
inline constexpr GameVar<u32> drawing_value_b{0x0050BDC6};

// ---- observer mode ------------------------------------------------------------------------------
// Conditional jumps of the game that observer mode turns into jumps on (no) overflow.
struct ObserverSite {
  u32 address;
  u32 length;
  u8 game_bytes[6];
  u8 observer_bytes[6];
};
inline constexpr ObserverSite observer_sites[] = {
    {0x0042591E, 2, {0x75, 0x3A}, {0x70, 0x4C}},
    {0x004263CD, 6, {0x0F, 0x85, 0xC3, 0x01, 0x00, 0x00}, {0x0F, 0x80, 0xC3, 0x01, 0x00, 0x00}},
    {0x004265BB, 6, {0x0F, 0x85, 0xB7, 0x01, 0x00, 0x00}, {0x0F, 0x80, 0xB7, 0x01, 0x00, 0x00}},
    {0x004267C8, 6, {0x0F, 0x85, 0x38, 0x03, 0x00, 0x00}, {0x0F, 0x80, 0x38, 0x03, 0x00, 0x00}},
    {0x0042712D, 6, {0x0F, 0x85, 0x53, 0x01, 0x00, 0x00}, {0x0F, 0x80, 0x53, 0x01, 0x00, 0x00}},
    {0x004272AB, 6, {0x0F, 0x85, 0x93, 0x00, 0x00, 0x00}, {0x0F, 0x80, 0x93, 0x00, 0x00, 0x00}},
    {0x00427413, 2, {0x74, 0x0D}, {0x71, 0x0D}},
    {0x004277B1, 2, {0x74, 0x21}, {0x71, 0x21}},
    {0x00427B5F, 2, {0x75, 0x5B}, {0x70, 0x5B}},
    {0x00458A74, 6, {0x0F, 0x85, 0xA2, 0x00, 0x00, 0x00}, {0x0F, 0x80, 0xA2, 0x00, 0x00, 0x00}},
    {0x0046ED5C, 6, {0x0F, 0x84, 0xB4, 0x00, 0x00, 0x00}, {0x0F, 0x80, 0xB4, 0x00, 0x00, 0x00}},
    {0x0046F01A, 6, {0x0F, 0x84, 0x05, 0x01, 0x00, 0x00}, {0x0F, 0x80, 0x05, 0x01, 0x00, 0x00}},
    {0x00492A53, 2, {0x75, 0x33}, {0x70, 0x33}},
    {0x004E5097, 2, {0x75, 0x15}, {0x70, 0x15}},
    {0x004E5132, 2, {0x75, 0xDF}, {0x70, 0xDF}},
};

// The game's code (its text section), watched during games for changes.
inline constexpr u32 code_begin = 0x00401000;
inline constexpr u32 code_end = 0x004FD000;

// ---- routines the plugin calls -------------------------------------------------------------------
inline constexpr GameRoutine game_set_font{0x0041F9E0};          // ecx = font
inline constexpr GameRoutine game_draw_text{0x00420160};         // eax text, esi x, ebx 1; push 1, y
inline constexpr GameRoutine game_refresh_rect{0x0041DF80};      // eax, edx, ecx, one stack argument
inline constexpr GameRoutine game_chat_box_refresh{0x004186E0};  // edi = chat box + 0x56
inline constexpr GameRoutine game_lobby_print{0x004B7E50};       // edx = eax = text, ecx = -1
inline constexpr GameRoutine game_unit_from_id{0x0047AE20};      // ecx = id -> eax unit
inline constexpr GameRoutine game_unit_name{0x0047B190};         // ecx = unit -> eax text
inline constexpr GameRoutine game_replay_pause{0x004DE130};
inline constexpr GameRoutine game_move_screen{0x0049B460};       // eax = x, ecx = y
inline constexpr GameRoutine game_command_length{0x004BEB00};    // edx = command -> eax length
inline constexpr GameRoutine game_save_replay{0x004DEA10};
inline constexpr GameRoutine game_recall_group{0x00495F30};      // group in every register and pushed
inline constexpr GameRoutine game_order_marker{0x00487A60};      // eax = map y, ecx = map x
inline constexpr GameRoutine game_selection_update{0x00499130};
inline constexpr GameRoutine game_draw_selection_circle{0x00498E00};
inline constexpr GameRoutine game_draw_with_value{0x0040ABBE};

// ---- hooked routines (hook slots start out holding these) -----------------------------------
inline constexpr GameRoutine game_chat_line{0x0048C120};   // eax = text, 3 stack args, callee pops
inline constexpr GameRoutine game_print_text{0x0048C4B0};  // edi = text, eax = 0
inline constexpr GameRoutine game_start{0x00456270};
inline constexpr GameRoutine game_frame{0x0047E000};
inline constexpr GameRoutine game_replay_saved{0x004DEE50};
inline constexpr GameRoutine game_send_chat{0x004C1560};  // esi = text
inline constexpr GameRoutine game_select_command{0x004C1890};
inline constexpr GameRoutine game_order_command{0x004C1460};
inline constexpr GameRoutine game_target_command{0x004C14B0};
inline constexpr GameRoutine game_selection_refresh{0x00499760};
inline constexpr GameRoutine game_selection_store{0x00499FD5};
inline constexpr GameRoutine game_selection_circle{0x004E5420};
inline constexpr GameRoutine game_draw_player_value{0x004D43F0};
inline constexpr GameRoutine game_view_mode{0x00484B90};
inline constexpr GameRoutine game_status_begin{0x004E44A0};
inline constexpr GameRoutine game_status_end{0x004E462A};
inline constexpr GameRoutine game_overlay_text{0x0048C3F0};
inline constexpr GameRoutine game_overlay_refresh{0x004D0D0F};
inline constexpr GameRoutine game_lobby_update{0x00471050};
inline constexpr GameRoutine game_lobby_reset_a{0x00452320};
inline constexpr GameRoutine game_lobby_reset_b{0x004D2970};
inline constexpr GameRoutine game_lobby_slot_left{0x004A7CC0};
inline constexpr GameRoutine game_replay_block{0x004CD0B0};

// ---- call and jump patch sites and continuations -------------------------------------------------
inline constexpr GameCode overlay_text_continue{0x0048C3F5};     // behind mov al, [map_reveal_byte]
inline constexpr GameCode overlay_refresh_continue{0x004D0D15};  // behind mov edx, [refresh_dword]
inline constexpr GameCode game_end_site{0x004B3A5C};  // mov eax, [active_player_id]
inline constexpr GameCode game_end_continue{0x004B3A61};
inline constexpr GameCode chat_format_site{0x0044FE3F};
inline constexpr GameCode command_recorded_site{0x004CCF3D};
inline constexpr GameCode command_recorded_continue{0x004CCF43};
inline constexpr GameCode replay_command_site{0x004CD128};  // mov ecx, eax; movzx eax, byte [ecx]
inline constexpr GameCode replay_command_continue{0x004CD12D};
inline constexpr GameCode selection_refresh_resume{0x00499788};
inline constexpr GameCode status_begin_nonzero{0x004E44AB};
inline constexpr GameCode status_begin_zero{0x004E44AE};

// ---- byte patch sites ---------------------------------------------------------------------------
inline constexpr GameCode nop_patch_site{0x004F226F};           // 90 90
inline constexpr GameCode chat_compare_site{0x0044FE44};        // 83 38 0D 90
inline constexpr GameCode status_jump_site{0x004E45FB};         // EB 27
inline constexpr GameCode game_start_nop_site{0x00495FD3};      // 90 90 at every game start

// The replay-saving code's references to its three buffers.
inline constexpr GameCode replay_buffer_a_refs[] = {{0x004865F1}, {0x00486555}};
inline constexpr GameCode replay_buffer_b_refs[] = {{0x0048655A}, {0x004865B3}};
inline constexpr GameCode replay_buffer_c_refs[] = {{0x00486550}, {0x004865E8}, {0x00486603}};

// ---- the loader patch ----------------------------------------------------------------------------
inline constexpr GameCode loader_module_name{0x004FCE2F};
inline constexpr GameCode loader_stub{0x004FCE3F};
inline constexpr GameCode loader_call_site{0x004D1316};
inline constexpr u32 loader_stub_argument = 0x006DB0A0;
inline constexpr u32 import_loader_check = 0x004FD0B4;  // import slots the stub calls through
inline constexpr u32 import_load_library = 0x004FD1E4;
inline constexpr u32 import_startup_call = 0x004FD2D8;

}  // namespace game
