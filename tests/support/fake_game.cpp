/*
 * Stands in for the game in unit tests. A 16 MiB anonymous mapping plays the game's address space.
 * Each game routine records its name, text and values in the single FakeGame, and routines that
 * return a value answer through that object's replaceable functions. fresh_game resets the
 * mapping, the chat queue, the record, the patch flag and the match state before a test. A single
 * mutex guards the call list, because plugin threads call routines too.
 */
#include "tests/support/fake_game.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>

#include "core/game_calls.h"
#include "core/game_memory.h"
#include "core/hooks.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "state/match_state.h"

namespace {

// 16 MiB covers game addresses 0x00000000-0x00FFFFFF; scratch records start at 8 MiB, above the
// game image.
constexpr std::size_t game_space_size = 0x01000000;
constexpr u32 scratch_start = 0x00800000;
u8* game_space = nullptr;
u32 scratch_next = scratch_start;
std::mutex calls_lock;

// Returns before taking the lock when recording is off, so the benchmark pays nothing for it; a
// null text is stored as an empty string.
void record(const char* routine, const char* text, std::initializer_list<u32> values) {
  if (!fake_game().recording) return;
  std::lock_guard lock(calls_lock);
  fake_game().calls.push_back({routine, text != nullptr ? text : "", std::vector<u32>(values)});
}

}  // namespace

FakeGame& fake_game() {
  // One instance per process, made on first use; game_space_reset assigns a fresh FakeGame over
  // it, which also drops any answers a test set.
  static FakeGame game;
  return game;
}

std::vector<std::string> FakeGame::printed() const {
  std::lock_guard lock(calls_lock);
  std::vector<std::string> texts;
  for (const GameCall& call : calls)
    if (call.routine == "print_text") texts.push_back(call.text);
  return texts;
}

std::vector<GameCall> FakeGame::calls_to(const std::string& routine) const {
  std::lock_guard lock(calls_lock);
  std::vector<GameCall> found;
  for (const GameCall& call : calls)
    if (call.routine == routine) found.push_back(call);
  return found;
}

void FakeGame::clear_calls() {
  std::lock_guard lock(calls_lock);
  calls.clear();
}

void chat_queue_ready() {
  // A static local's initialiser runs once per process, so chat_queue_init is called only on the
  // first call, whichever test makes it.
  static bool ready = [] {
    chat_queue_init();
    return true;
  }();
  (void)ready;
}

// game_space_reset comes first because it replaces the FakeGame; clearing calls after the drain
// also drops anything recorded while the queue emptied.
void fresh_game() {
  game_space_reset();
  chat_queue_ready();
  chat_queue_drain();
  fake_game().clear_calls();
  patches_installed = 1;
  match = MatchState{};
}

void game_space_reset() {
  if (game_space == nullptr) {
    // MAP_NORESERVE lets the 16 MiB cost memory only for pages a test touches; fresh anonymous
    // pages are zeroed, so only later resets need the memset.
    void* space = ::mmap(nullptr, game_space_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (space == MAP_FAILED) std::abort();
    game_space = static_cast<u8*>(space);
  } else {
    std::memset(game_space, 0, game_space_size);
  }
  // Set on every reset, although the mapping is made once and keeps its address for the process's
  // life.
  game_memory_offset = reinterpret_cast<std::uintptr_t>(game_space);
  scratch_next = scratch_start;
  fake_game() = FakeGame{};
}

// Sizes round up to 16, so game_scratch(5) returns 0x00800000 and the next call 0x00800010; the
// cursor returns to the start on each reset.
u32 game_scratch(u32 size) {
  u32 address = scratch_next;
  scratch_next += (size + 15) & ~15u;
  return address;
}

// ---- the game routines ----------------------------------------------------------------------

void game_print_text(const char* text) { record("print_text", text, {}); }
void game_chat_line(const char* text, u32 a1, u32 a2, u32 a3) { record("chat_line", text, {a1, a2, a3}); }
void game_send_chat(const char* text) { record("send_chat", text, {}); }
void game_set_font(u32 font) { record("set_font", nullptr, {font}); }
void game_draw_text(const char* text, u32 x, u32 y) { record("draw_text", text, {x, y}); }
void game_refresh_rect(u32 eax, u32 edx, u32 ecx, u32 arg) { record("refresh_rect", nullptr, {eax, edx, ecx, arg}); }
void game_chat_box_refresh() { record("chat_box_refresh", nullptr, {}); }
void game_lobby_print(const char* text) { record("lobby_print", text, {}); }
// Records first, then answers through the FakeGame function a test may have replaced, so the call
// shows up even if that function throws.
u32 game_unit_from_id(u32 id) {
  record("unit_from_id", nullptr, {id});
  return fake_game().unit_from_id(id);
}
u32 game_unit_name(u32 unit) {
  record("unit_name", nullptr, {unit});
  return fake_game().unit_name(unit);
}
void game_replay_pause() { record("replay_pause", nullptr, {}); }
void game_move_screen(u32 x, u32 y) { record("move_screen", nullptr, {x, y}); }
u32 game_command_length(u32 command) {
  record("command_length", nullptr, {command});
  return fake_game().command_length(command);
}
u32 game_save_replay() {
  record("save_replay", nullptr, {});
  return fake_game().save_replay();
}
void game_recall_group(u32 group) { record("recall_group", nullptr, {group}); }
void game_order_marker(u32 x, u32 y) { record("order_marker", nullptr, {x, y}); }

void game_selection_update(u32 slot) { record("selection_update", nullptr, {slot}); }
void game_selection_circle_call(u32 unit, u32 slot) { record("selection_circle", nullptr, {unit, slot}); }
void game_draw_selection_circle(u32 sprite, u32 owner, u32 colour) {
  record("draw_selection_circle", nullptr, {sprite, owner, colour});
}
// Always answers 0 and has no FakeGame hook to change that.
u32 game_draw_with_value(u32 a1, u32 a2, u32 a3) {
  record("draw_with_value", nullptr, {a1, a2, a3});
  return 0;
}

void game_start_routine() { record("game_start_routine", nullptr, {}); }
void game_frame_routine() { record("frame_routine", nullptr, {}); }
void game_lobby_update_routine() { record("lobby_update_routine", nullptr, {}); }
u32 game_replay_saved_routine() {
  record("replay_saved_routine", nullptr, {});
  return fake_game().replay_saved_routine();
}
u32 game_replay_block_routine(u32 a1, u32 a2, u32 a3, u32 a4) {
  record("replay_block_routine", nullptr, {a1, a2, a3, a4});
  return fake_game().replay_block_routine(a1, a2, a3, a4);
}

// The real installation rewrites game code (x86 builds, proven over starcraft-sim).
void install_patches() {
  // Only counts calls and sets the same flag fresh_game sets; the buffer is never written.
  ++fake_game().install_patches_calls;
  patches_installed = 1;
}
