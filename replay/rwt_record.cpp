#include "replay/rwt_record.h"

#include "core/game_calls.h"
#include "core/game_map.h"
#include "core/print.h"
#include "core/text.h"
#include "replay/rwt_embed.h"

u32 on_replay_saved() {
  if (game_replay_saved_routine() == 0) return 0;
  // The game's buffer need not hold a NUL within its 260 bytes; the copy stops there anyway.
  char name[260];
  copy_text(name, sizeof name, game::replay_name_buffer.chars());
  append_text(name, sizeof name, ".rep");
  chat_print(PRINT_LOG, "Encapsulating text in replay replay : %s", name);
  rwt_embed(name);
  return 1;
}
