#include "replay/rwt_playback.h"

#include "core/game_access.h"
#include "game/match_state.h"
#include "replay/text_store.h"

const char* text_store_next_due(u32 frame) {
  TextStore& s = text_store;
  if (frame == 0 || !in_game() || s.entries == nullptr || s.play_cursor >= s.count) return nullptr;
  const TextEntry* entry = s.entries[s.play_cursor];
  if (frame < text_entry_frame(entry)) return nullptr;
  ++s.play_cursor;
  return text_entry_text(entry);
}

const char* text_store_browse(u32 forward, u32 first) {
  TextStore& s = text_store;
  if (s.entries == nullptr || s.count == 0) return nullptr;
  // From 0 this wraps, so that the step forward lands on entry 0.
  if (first != 0 && forward != 0 && match.is_replay != 0) --s.browse_cursor;

  if (forward != 0) {
    ++s.browse_cursor;
    while (s.browse_cursor < s.count && text_entry_is_first_person(s.entries[s.browse_cursor])) ++s.browse_cursor;
    if (s.browse_cursor >= s.count) {
      s.browse_cursor = s.count;
      return nullptr;
    }
    return text_entry_text(s.entries[s.browse_cursor]);
  }

  if (s.browse_cursor > s.count) s.browse_cursor = s.count;
  if (s.browse_cursor > 0) {
    --s.browse_cursor;
    while (s.browse_cursor > 0 && text_entry_is_first_person(s.entries[s.browse_cursor])) --s.browse_cursor;
  }
  return text_entry_text(s.entries[s.browse_cursor]);
}

void text_store_sync_browse() { text_store.browse_cursor = text_store.play_cursor; }
