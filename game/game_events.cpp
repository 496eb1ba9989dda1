#include "game/game_events.h"

#include "core/game_calls.h"
#include "core/game_map.h"
#include "core/print.h"

namespace {
constexpr u32 in_game_state = 3;
}

void on_game_start() { game_start_routine(); }

void on_frame() {
  game_frame_routine();
  if (game::game_state.get() != in_game_state) return;
  chat_queue_drain();
}

bool on_chat_line(const char*, u32, u32, u32) { return true; }

void on_game_end(u32) {}

void chat_format_fix(u32 record) {
  u32 text = game::chat_format_record::text.get(record);
  bool d_before_text = text != 0 && game_load<u8>(text - 1) == 'd';
  game::chat_format_record::kind.set(record, d_before_text ? 10 : 8);
}
