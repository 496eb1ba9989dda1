/*
 * Writes one debug-log line, only when logging is on, with what the text store still holds and how
 * many lines wait in each chat queue.
 */
#include "game/held_memory.h"

#include "core/plugin_state.h"
#include "core/print.h"
#include "core/text.h"
#include "replay/text_store.h"

void held_memory_log() {
  if (log_enabled == 0) return;
  TextStoreHeld store = text_store_held();
  QueuedLines queued = chat_queue_counts();
  char line[256];
  // The byte total is cast to unsigned long long so that the argument matches %llu.
  format_text(line, sizeof line,
              "Held from the last game: text store %u entries (%u first-person records) in %u slots, %llu bytes of "
              "added entries, %u bytes read from a replay; queued lines: chat area %u, other programs %u, "
              "Battle.net list %u",
              store.entries, store.first_person, store.slots, static_cast<unsigned long long>(store.block_bytes),
              store.loaded_bytes, queued.chat_area, queued.other_programs, queued.battle_net_list);
  debug_log_write(line);
}
