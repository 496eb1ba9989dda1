// First-person records as a replay's text section hands them to playback: "~x|y|view x|view y|"
// moves the pointer and the view, "^slot|" names the recording player. The input is the
// records of one replay, each ending in its NUL as in the section; they are dispatched by
// their first character as the frame handler does. The pointer must stay on the screen and
// the followed player must be a slot or nobody.
#include <cstring>
#include <string>

#include "core/game_window.h"
#include "fuzz/fuzz_support.h"
#include "game/first_person.h"
#include "platform/platform.h"
#include "platform/standin/stand_in.h"
#include "state/match_state.h"
#include "state/settings.h"
#include "tests/support/fake_game.h"

namespace {

void play_position(const char* record) {
  stand_in::set_cursor(-1, -1);
  std::size_t moves_before = fake_game().calls_to("move_screen").size();
  fp_position_play(record);
  i32 x = 0, y = 0;
  plat::cursor_get(&x, &y);
  FUZZ_CHECK(x >= 3 && x <= 637 && y >= 3 && y <= 477);
  FUZZ_CHECK(fake_game().calls_to("move_screen").size() == moves_before + 1);
}

void read_header(const char* record) {
  fp_header_read(record);
  FUZZ_CHECK(match.fp_player >= -1 && match.fp_player <= 7);
  if (match.fp_player != -1) FUZZ_CHECK(match.fp_data_present == 1);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_game_start();
  game_window = stand_in::create_window("SWarClass", nullptr);
  stand_in::set_foreground(game_window);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  std::string records(reinterpret_cast<const char*>(data), size);
  match = MatchState{};
  match.fp_player = -1;
  match.is_replay = 1;
  fpplay = 1;
  for (std::size_t at = 0; at < records.size();) {
    const char* record = records.c_str() + at;
    std::size_t length = std::strlen(record);
    if (record[0] == '~') {
      play_position(record);
    } else if (record[0] == '^') {
      fpplay = static_cast<u32>(length % 2);  // both of the header's messages
      read_header(record);
      fpplay = 1;
    }
    at += length + 1;
    fuzz_game_settle();
  }
  return 0;
}
