// The plugin's changes to the game's code, applied once at start-up in a fixed order.
#include <cstdlib>

#include "core/game_map.h"
#include "core/hooks.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "core/x86/hook_frame.h"
#include "core/x86/hook_list.h"
#include "core/x86/hook_routines.h"
#include "core/patch_engine.h"
#include "core/x86_encoding.h"

u32 command_recorded_resume = 0;

namespace {

enum class Kind { hook, call, jump, bytes };

struct PatchStep {
  Kind kind;
  u32 address;
  u32 length;  // bytes displaced by a hook, or written by a byte patch
  void (*thunk)();
  u32* slot;
  const u8* bytes;
  // A jump whose handler runs the game's displaced bytes from a copy: where they continue.
  u32 resume_at = 0;
};

constexpr u8 compare_with_0d[] = {0x83, 0x38, 0x0D, 0x90};  // CMP DWORD [EAX], 0Dh; NOP
constexpr u8 short_jump_27[] = {0xEB, 0x27};                 // JMP SHORT +27h

#define HOOK(name, routine, n) {Kind::hook, game::routine.address, n, hook_thunk_##name, &hook_slot_##name, nullptr}
#define BRANCH(kind, name, site) {kind, game::site.address, sizeof(Branch32), hook_thunk_##name, nullptr, nullptr}
#define BYTES(site, code) {Kind::bytes, game::site.address, sizeof code, nullptr, nullptr, code}

const PatchStep patch_table[] = {
    HOOK(chat_line, game_chat_line, 6),                  // 1
    HOOK(print_text, game_print_text, 7),                // 2
    HOOK(game_start, game_start, 5),                     // 3
    HOOK(frame, game_frame, 5),                          // 4
    HOOK(replay_saved, game_replay_saved, 6),            // 5
    HOOK(send_chat, game_send_chat, 6),                  // 6
    HOOK(select_command, game_select_command, 6),        // 7
    HOOK(order_command, game_order_command, 5),          // 8
    BRANCH(Kind::call, game_end, game_end_site),         // 9
    HOOK(target_command, game_target_command, 5),        // 10
    BYTES(nop_patch_site, two_nops),                     // 11
    BYTES(chat_compare_site, compare_with_0d),           // 12
    BRANCH(Kind::call, chat_format, chat_format_site),   // 13
    HOOK(selection_refresh, game_selection_refresh, 5),  // 14
    HOOK(selection_store, game_selection_store, 5),      // 15
    HOOK(selection_circle, game_selection_circle, 5),    // 16
    HOOK(draw_player_value, game_draw_player_value, 5),  // 17
    HOOK(view_mode, game_view_mode, 5),                  // 18
    BYTES(status_jump_site, short_jump_27),              // 19
    HOOK(status_begin, game_status_begin, 5),            // 20
    HOOK(status_end, game_status_end, 5),                // 21
    HOOK(overlay_text, game_overlay_text, 5),            // 22
    HOOK(overlay_refresh, game_overlay_refresh, 6),      // 23
    HOOK(lobby_update, game_lobby_update, 6),            // 24
    HOOK(lobby_reset_a, game_lobby_reset_a, 9),          // 25
    HOOK(lobby_reset_b, game_lobby_reset_b, 9),          // 26
    HOOK(lobby_slot_left, game_lobby_slot_left, 5),      // 27
    HOOK(replay_block, game_replay_block, 6),            // 28
    {Kind::jump, game::command_recorded_site.address, sizeof(Branch32), hook_thunk_command_recorded, nullptr,
     nullptr, game::command_recorded_continue.address},  // 29
    BRANCH(Kind::jump, replay_command, replay_command_site),      // 30
};
constexpr int core_hook_count = 8;  // hooks 1-8: without them the plugin cannot work

#undef HOOK
#undef BRANCH
#undef BYTES

u32 install_started_at = 0;

// Step 0: note when installation began, for the log line at its end.
void install_begin() { install_started_at = plat::tick_count(); }

void apply(const PatchStep& step) {
  switch (step.kind) {
    case Kind::hook:
      *step.slot = hook_function(game_process, *step.slot, step.length, code_address(step.thunk));
      break;
    case Kind::call:
      patch_branch(OPCODE_CALL, step.address, code_address(step.thunk));
      break;
    case Kind::jump:
      // The jump displaces the game's bytes up to the continuation; a copy of them runs after
      // the handler. Without that copy the site stays as it is.
      if (step.resume_at != 0) {
        command_recorded_resume = resume_stub(step.address, step.resume_at - step.address, step.resume_at);
        if (command_recorded_resume == 0) break;
      }
      patch_branch(OPCODE_JMP, step.address, code_address(step.thunk));
      break;
    case Kind::bytes:
      patch_bytes(step.address, step.bytes, step.length);
      break;
  }
  // Recorded as written, for the checks during games.
  patched_range_add(step.address, step.kind == Kind::hook || step.kind == Kind::bytes ? step.length : sizeof(Branch32));
}

// The game's replay-saving code works on three buffers of its own that are too small; it gets
// three larger blocks of ours, which are never freed.
void replay_saving_fix() {
  constexpr u32 size_a = 0x20000, size_b = 0x10000, size_c = 0x20000;
  void* a = std::malloc(size_a);
  void* b = std::malloc(size_b);
  void* c = std::malloc(size_c);
  if (a == nullptr || b == nullptr || c == nullptr) {
    std::free(a);
    std::free(b);
    std::free(c);
    error_box("Failed to allocate memory for replay saving fix (300kb required)");
    return;
  }
  struct Reference {
    GameCode site;
    void* block;
  };
  const Reference references[] = {
      {game::replay_buffer_a_refs[0], a}, {game::replay_buffer_a_refs[1], a}, {game::replay_buffer_b_refs[0], b},
      {game::replay_buffer_b_refs[1], b}, {game::replay_buffer_c_refs[0], c}, {game::replay_buffer_c_refs[1], c},
      {game::replay_buffer_c_refs[2], c},
  };
  for (const Reference& reference : references) {
    u32 address = game_address_of(reference.block);
    patch_bytes(reference.site.address, &address, sizeof address);
    patched_range_add(reference.site.address, sizeof address);
  }
}

}  // namespace

void install_patches() {
  install_begin();
  for (const PatchStep& step : patch_table) apply(step);
  replay_saving_fix();

  for (int i = 0; i < core_hook_count; ++i) {
    if (*patch_table[i].slot == 0) {
      chat_print(PRINT_CRITICAL, "Starcraft function redirect failed");
      break;
    }
  }
  chat_print(PRINT_LOG, "Game patches installed in %lu ms",
             static_cast<unsigned long>(plat::tick_count() - install_started_at));
  patches_installed_mark();
}
