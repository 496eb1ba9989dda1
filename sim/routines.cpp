#include "sim/routines.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/game_map.h"
#include "core/x86_encoding.h"
#include "sim/entry.h"
#include "sim/world.h"
#include "sim/image.h"
#include "sim/lock.h"

extern "C" void sim_routine_entry();
extern "C" void sim_leave_frame_0();
extern "C" void sim_leave_frame_4();
extern "C" void sim_leave_frame_8();
extern "C" void sim_leave_frame_12();
extern "C" void sim_leave_frame_16();
extern "C" void sim_leave_0();
extern "C" void sim_leave_4();
extern "C" void sim_leave_8();
extern "C" void sim_leave_12();
extern "C" void sim_leave_16();

namespace sim {

namespace {

// The frame the entry thunk builds: PUSH id (by the routine), PUSHFD, PUSHAD.
struct EntryFrame {
  u32 edi, esi, ebp, esp_before_pushad, ebx, edx, ecx, eax;
  u32 eflags;
  u32 id_then_continuation;
};

// The general registers of the game's code, by sim::Register.
using Registers = u32[7];

// How a routine begins: the standard frame prologue (PUSH EBP; MOV EBP, ESP, then NOPs to its
// length), or instructions of its own.
struct Layout {
  RoutineId id;
  std::vector<u8> code;  // empty: a frame prologue of max(displaced, 3) bytes
  // At a site inside a routine, the game's code after the site goes on with every register and
  // flag: what the code above leaves in the registers, from those the game had at the site.
  // Null at a routine's entry.
  void (*inside)(Registers&) = nullptr;
};

// Appends a 32-bit value, low byte first.
void put32(std::vector<u8>& code, u32 value) {
  for (int i = 0; i < 4; ++i) code.push_back(static_cast<u8>(value >> (8 * i)));
}

// An instruction of opcode bytes and a 32-bit operand, and the instructions after it.
std::vector<u8> with_operand(std::vector<u8> code, u32 operand, std::initializer_list<u8> after = {}) {
  put32(code, operand);
  code.insert(code.end(), after);
  return code;
}

// CALL target written at the address at.
std::vector<u8> call_at(u32 at, u32 target, std::initializer_list<u8> after = {}) {
  return with_operand({OPCODE_CALL}, branch_displacement(at, target), after);
}

// Game code that the hook sites inside routines call (a hook must move those calls intact).
constexpr u32 status_refresh_address = 0x004E4700;
// MOV EAX, [ESI+0Ch]; MOV ECX, [ESI+18h]; RET: the recording block's size and frame.
constexpr u32 recording_block_fields = 0x004CCE00;
const std::vector<u8> recording_block_fields_code = {0x8B, 0x46, 0x0C, 0x8B, 0x4E, 0x18, 0xC3};

const std::vector<RoutineInfo> table = {
    {RoutineId::chat_line, "chat_line", game::game_chat_line.address, 6, 3, 12},
    {RoutineId::print_text, "print_text", game::game_print_text.address, 7, 0, 0},
    {RoutineId::game_start, "game_start", game::game_start.address, 5, 0, 0},
    {RoutineId::frame, "frame", game::game_frame.address, 5, 0, 0},
    {RoutineId::replay_saved, "replay_saved", game::game_replay_saved.address, 6, 0, 0},
    {RoutineId::send_chat, "send_chat", game::game_send_chat.address, 6, 0, 0},
    {RoutineId::select_command, "select_command", game::game_select_command.address, 6, 1, 4},
    {RoutineId::order_command, "order_command", game::game_order_command.address, 5, 0, 0},
    {RoutineId::target_command, "target_command", game::game_target_command.address, 5, 0, 0},
    {RoutineId::selection_refresh, "selection_refresh", game::game_selection_refresh.address, 5, 0, 0},
    {RoutineId::selection_store, "selection_store", game::game_selection_store.address, 5, 0, 0},
    {RoutineId::selection_circle, "selection_circle", game::game_selection_circle.address, 5, 0, 0},
    {RoutineId::draw_player_value, "draw_player_value", game::game_draw_player_value.address, 5, 3, 0},
    {RoutineId::view_mode, "view_mode", game::game_view_mode.address, 5, 0, 0},
    {RoutineId::status_begin, "status_begin", game::game_status_begin.address, 5, 0, 0},
    {RoutineId::status_end, "status_end", game::game_status_end.address, 5, 0, 0},
    {RoutineId::overlay_text, "overlay_text", game::game_overlay_text.address, 5, 0, 0},
    {RoutineId::overlay_refresh, "overlay_refresh", game::game_overlay_refresh.address, 6, 0, 0},
    {RoutineId::lobby_update, "lobby_update", game::game_lobby_update.address, 6, 0, 0},
    {RoutineId::lobby_reset_a, "lobby_reset_a", game::game_lobby_reset_a.address, 9, 0, 0},
    {RoutineId::lobby_reset_b, "lobby_reset_b", game::game_lobby_reset_b.address, 9, 0, 0},
    {RoutineId::lobby_slot_left, "lobby_slot_left", game::game_lobby_slot_left.address, 5, 0, 0},
    {RoutineId::replay_block, "replay_block", game::game_replay_block.address, 6, 4, 16},
    {RoutineId::game_end, "game_end", game::game_end_site.address, 5, 0, 0},
    {RoutineId::chat_format, "chat_format", game::chat_format_site.address, 5, 0, 0},
    {RoutineId::command_recorded, "command_recorded", game::command_recorded_site.address, 5, 0, 0},
    {RoutineId::replay_command, "replay_command", game::replay_command_site.address, 5, 0, 0},
    {RoutineId::selection_refresh_resume, "selection_refresh_resume", game::selection_refresh_resume.address, 0, 0, 0},
    {RoutineId::status_refresh, "status_refresh", status_refresh_address, 0, 0, 0},
    {RoutineId::set_font, "set_font", game::game_set_font.address, 0, 0, 0},
    {RoutineId::draw_text, "draw_text", game::game_draw_text.address, 0, 2, 4},
    {RoutineId::refresh_rect, "refresh_rect", game::game_refresh_rect.address, 0, 1, 4},
    {RoutineId::chat_box_refresh, "chat_box_refresh", game::game_chat_box_refresh.address, 0, 0, 0},
    {RoutineId::lobby_print, "lobby_print", game::game_lobby_print.address, 0, 0, 0},
    {RoutineId::unit_from_id, "unit_from_id", game::game_unit_from_id.address, 0, 0, 0},
    {RoutineId::unit_name, "unit_name", game::game_unit_name.address, 0, 0, 0},
    {RoutineId::replay_pause, "replay_pause", game::game_replay_pause.address, 0, 0, 0},
    {RoutineId::move_screen, "move_screen", game::game_move_screen.address, 0, 0, 0},
    {RoutineId::command_length, "command_length", game::game_command_length.address, 0, 0, 0},
    {RoutineId::save_replay, "save_replay", game::game_save_replay.address, 0, 0, 0},
    {RoutineId::recall_group, "recall_group", game::game_recall_group.address, 0, 1, 4},
    {RoutineId::order_marker, "order_marker", game::game_order_marker.address, 0, 0, 0},
    {RoutineId::selection_update, "selection_update", game::game_selection_update.address, 0, 0, 0},
    {RoutineId::draw_selection_circle, "draw_selection_circle", game::game_draw_selection_circle.address, 0, 0, 0},
    {RoutineId::draw_with_value, "draw_with_value", game::game_draw_with_value.address, 0, 3, 0},
    {RoutineId::loader_check, "loader_check", 0x004FE200, 0, 2, 8},
    {RoutineId::load_library, "load_library", 0x004FE300, 0, 1, 4},
    {RoutineId::startup_continue, "startup_continue", 0x004FE400, 0, 0, 0},
};

// Routines whose first instructions the game's code fixes (the rest use a frame prologue).
const std::vector<Layout> own_code = {
    // MOV AL, [map_reveal_byte]
    {RoutineId::overlay_text, with_operand({0xA0}, game::map_reveal_byte.address),
     [](Registers& r) { r[EAX] = (r[EAX] & 0xFFFFFF00) | game_load<u8>(game::map_reveal_byte.address); }},
    // MOV EDX, [refresh_dword]
    {RoutineId::overlay_refresh, with_operand({0x8B, 0x15}, game::refresh_dword.address),
     [](Registers& r) { r[EDX] = game_load<u32>(game::refresh_dword.address); }},
    // MOV EAX, [active_player_id]
    {RoutineId::game_end, with_operand({0xA1}, game::active_player_id.address),
     [](Registers& r) { r[EAX] = game_load<u32>(game::active_player_id.address); }},
    // MOV BYTE [ECX+18h], 8; NOP; then at 0x0044FE44: CMP DWORD [EAX], 0Ch; NOP
    {RoutineId::chat_format, {0xC6, 0x41, 0x18, 0x08, 0x90, 0x83, 0x38, 0x0C, 0x90}},
    // CALL recording_block_fields (eax: bytes in the block, ecx: the block's frame); CDQ
    {RoutineId::command_recorded, call_at(game::command_recorded_site.address, recording_block_fields, {0x99}),
     [](Registers& r) {
       r[EAX] = game_load<u32>(r[ESI] + 0x0C);
       r[ECX] = game_load<u32>(r[ESI] + 0x18);
       r[EDX] = static_cast<i32>(r[EAX]) < 0 ? 0xFFFFFFFF : 0;
     }},
    // CALL 0x00499130 (the selection update); CALL status_refresh: game code that keeps the
    // registers
    {RoutineId::selection_store, call_at(game::game_selection_store.address, game::game_selection_update.address),
     [](Registers&) {}},
    {RoutineId::status_end, call_at(game::game_status_end.address, status_refresh_address), [](Registers&) {}},
    // MOV ECX, EAX; MOVZX EAX, BYTE [ECX]
    {RoutineId::replay_command, {0x8B, 0xC8, 0x0F, 0xB6, 0x01},
     [](Registers& r) {
       r[ECX] = r[EAX];
       r[EAX] = game_load<u8>(r[ECX]);
     }},
    // The end of the selection refresh, where observer mode resumes the game: its own code.
    {RoutineId::selection_refresh_resume, {0x90}},
    // CMP WORD [ECX+22h], 0; JE 0x004E44AE; OR EAX, 1  (eax bit 0: the word was not 0)
    {RoutineId::status_begin, {0x66, 0x83, 0x79, 0x22, 0x00, 0x0F, 0x84, 0x03, 0x00, 0x00, 0x00, 0x83, 0xC8, 0x01}},
};

Mutex calls_mutex;
// Each routine's calls since the last clear: their number and the latest few (an evening's
// game calls its frame routines millions of times).
struct CallRecord {
  u64 count = 0;
  std::array<RoutineCall, recent_routine_calls> recent;
};
std::array<CallRecord, static_cast<std::size_t>(RoutineId::count)> calls;
std::array<std::function<void(RoutineCall&)>, static_cast<std::size_t>(RoutineId::count)> behaviours;

u32 address_of(void (*code)()) { return static_cast<u32>(reinterpret_cast<std::uintptr_t>(code)); }

const Layout* own_layout(RoutineId id) {
  for (const Layout& layout : own_code)
    if (layout.id == id) return &layout;
  return nullptr;
}

u32 leave_stub(bool frame_prologue, u32 pops) {
  switch (pops) {
    case 0: return address_of(frame_prologue ? sim_leave_frame_0 : sim_leave_0);
    case 4: return address_of(frame_prologue ? sim_leave_frame_4 : sim_leave_4);
    case 8: return address_of(frame_prologue ? sim_leave_frame_8 : sim_leave_8);
    case 12: return address_of(frame_prologue ? sim_leave_frame_12 : sim_leave_12);
    default: return address_of(frame_prologue ? sim_leave_frame_16 : sim_leave_16);
  }
}

// At a site inside a routine entered straight from the game's call (through whatever the
// plugin put there), the game's code goes on as if its own instructions had run: every register,
// the stack pointer and the flags must be theirs.
void check_site_inside(const RoutineInfo& info, const Layout& layout, const GameCall& game_call,
                       const EntryFrame& frame, u32 stack_at_site) {
  Registers wanted = {game_call.eax, game_call.ebx, game_call.ecx, game_call.edx,
                      game_call.esi, game_call.edi, game_call.ebp};
  layout.inside(wanted);
  const Registers found = {frame.eax, frame.ebx, frame.ecx, frame.edx, frame.esi, frame.edi, frame.ebp};
  for (int reg = EAX; reg <= EBP; ++reg)
    if (found[reg] != wanted[reg]) say(std::string("fault ") + info.name + ": " + register_names[reg] + " changed by the hook");
  if (stack_at_site != game_call.esp_before - 4) say(std::string("fault ") + info.name + ": esp changed by the hook");
  if ((frame.eflags & checked_flags) != (game_call.in_eflags & checked_flags))
    say(std::string("fault ") + info.name + ": flags changed by the hook");
}

}  // namespace

const std::vector<RoutineInfo>& routine_table() { return table; }

const RoutineInfo& routine_info(RoutineId id) { return table[static_cast<std::size_t>(id)]; }

void routines_install() {
  for (std::size_t i = 0; i < table.size(); ++i)
    if (static_cast<std::size_t>(table[i].id) != i) std::abort();  // the table follows RoutineId
  for (const RoutineInfo& info : table) {
    std::vector<u8> code;
    if (const Layout* layout = own_layout(info.id)) {
      code = layout->code;
    } else {
      code = {0x55, 0x89, 0xE5};  // PUSH EBP; MOV EBP, ESP
      while (code.size() < info.displaced) code.push_back(0x90);
    }
    code.push_back(0x68);  // PUSH id
    put32(code, static_cast<u32>(info.id));
    u32 jump_at = info.address + static_cast<u32>(code.size());
    code.push_back(OPCODE_JMP);  // JMP sim_routine_entry
    put32(code, branch_displacement(jump_at, address_of(sim_routine_entry)));
    game_write(info.address, code.data(), static_cast<u32>(code.size()));
  }
  game_write(recording_block_fields, recording_block_fields_code.data(), static_cast<u32>(recording_block_fields_code.size()));
}

void routine_behaviour(RoutineId id, std::function<void(RoutineCall&)> behaviour) {
  behaviours[static_cast<std::size_t>(id)] = std::move(behaviour);
}

std::vector<RoutineCall> routine_calls(RoutineId id) {
  std::lock_guard lock(calls_mutex);
  const CallRecord& record = calls[static_cast<std::size_t>(id)];
  std::vector<RoutineCall> latest;
  for (u64 i = record.count > recent_routine_calls ? record.count - recent_routine_calls : 0; i < record.count; ++i)
    latest.push_back(record.recent[i % recent_routine_calls]);
  return latest;
}

u64 routine_call_count(RoutineId id) {
  std::lock_guard lock(calls_mutex);
  return calls[static_cast<std::size_t>(id)].count;
}

void routine_calls_clear() {
  std::lock_guard lock(calls_mutex);
  for (CallRecord& record : calls) record = CallRecord{};
}

}  // namespace sim

using sim::RoutineCall;
using sim::RoutineId;

extern "C" u32 sim_routine_dispatch(sim::EntryFrame* frame) {
  auto id = static_cast<RoutineId>(frame->id_then_continuation);
  const sim::RoutineInfo& info = sim::routine_info(id);
  const sim::Layout* layout = sim::own_layout(id);
  bool frame_prologue = layout == nullptr;
  u32 above = static_cast<u32>(reinterpret_cast<std::uintptr_t>(&frame->id_then_continuation)) + 4;

  RoutineCall call{id, frame->eax, frame->ebx, frame->ecx, frame->edx, frame->esi, frame->edi, frame->ebp, true, 0,
                   frame->eflags, {}};
  u32 return_slot = above;
  if (frame_prologue) {
    // PUSH EBP saved the caller's ebp just above the id; MOV EBP, ESP pointed ebp at it.
    call.entry_ebp = game_load<u32>(above);
    call.prologue_ran = frame->ebp == above;
    return_slot = above + 4;
  }
  call.entry_esp = return_slot;
  for (u32 i = 0; i < info.arg_count; ++i) call.args.push_back(game_load<u32>(return_slot + 4 + 4 * i));

  {
    std::lock_guard lock(sim::calls_mutex);
    sim::CallRecord& record = sim::calls[static_cast<std::size_t>(id)];
    record.recent[record.count++ % sim::recent_routine_calls] = call;  // as the routine saw it
  }
  if ((frame->eflags & sim::direction_flag) != 0) sim::say(std::string("fault ") + info.name + ": direction flag set on entry");
  const sim::GameCall* game_call = sim_current_call;
  if (layout != nullptr && layout->inside != nullptr && game_call != nullptr && game_call->target == info.address)
    sim::check_site_inside(info, *layout, *game_call, *frame, return_slot);
  if (const auto& behaviour = sim::behaviours[static_cast<std::size_t>(id)]) behaviour(call);
  frame->eax = call.eax;
  frame->ebx = call.ebx;
  frame->ecx = call.ecx;
  frame->edx = call.edx;
  frame->esi = call.esi;
  frame->edi = call.edi;
  if (frame_prologue) frame->ebp = call.entry_ebp;  // POP EBP
  return sim::leave_stub(frame_prologue, info.pops);
}
