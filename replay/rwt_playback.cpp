/*
 * Hands stored entries out as a replay runs and lets the chat box step through them. Two cursors
 * in the shared store do this: play_cursor advances as frames reach entries, browse_cursor moves
 * under the keys, and text_store_sync_browse copies the first into the second.
 */
#include "replay/rwt_playback.h"

#include "core/game_access.h"
#include "replay/text_store.h"
#include "state/match_state.h"

namespace {

// The entry at the play position once frame has reached it, or null.
const TextEntry* due_entry(u32 frame) {
  TextStore& s = text_store;
  // Only the entry at play_cursor is tested, so an entry with a lower frame behind it waits its
  // turn.
  if (frame == 0 || !in_game() || s.entries == nullptr || s.play_cursor >= s.count) return nullptr;
  const TextEntry* entry = s.entries[s.play_cursor];
  return frame < text_entry_frame(entry) ? nullptr : entry;
}

}  // namespace

const char* text_store_next_due(u32 frame) {
  const TextEntry* entry = due_entry(frame);
  if (entry == nullptr) return nullptr;
  ++text_store.play_cursor;
  return text_entry_text(entry);
}

const char* text_store_next_due_record(u32 frame) {
  while (const TextEntry* entry = due_entry(frame)) {
    const char* text = text_entry_text(entry);
    // A due text line stops the loop without advancing, leaving it for text_store_next_due; an
    // empty entry is stepped over, and a record is returned.
    if (text[0] != '\0' && !text_entry_is_first_person(entry)) return nullptr;
    ++text_store.play_cursor;
    if (text[0] != '\0') return text;
  }
  return nullptr;
}

const char* text_store_browse(u32 forward, u32 first) {
  TextStore& s = text_store;
  if (s.entries == nullptr || s.count == 0) return nullptr;
  // From 0 this wraps, so that the step forward lands on entry 0.
  if (first != 0 && forward != 0 && match.is_replay != 0) --s.browse_cursor;

  if (forward != 0) {
    ++s.browse_cursor;
    while (s.browse_cursor < s.count && text_entry_is_first_person(s.entries[s.browse_cursor])) ++s.browse_cursor;
    // Running off the end parks the cursor at count, so one Up from there returns the last entry
    // that is not a record, or entry 0.
    if (s.browse_cursor >= s.count) {
      s.browse_cursor = s.count;
      return nullptr;
    }
    return text_entry_text(s.entries[s.browse_cursor]);
  }

  // At 0 the cursor stays put and entry 0's text is returned again, even when it is a record.
  if (s.browse_cursor > s.count) s.browse_cursor = s.count;
  if (s.browse_cursor > 0) {
    --s.browse_cursor;
    while (s.browse_cursor > 0 && text_entry_is_first_person(s.entries[s.browse_cursor])) --s.browse_cursor;
  }
  return text_entry_text(s.entries[s.browse_cursor]);
}

void text_store_sync_browse() { text_store.browse_cursor = text_store.play_cursor; }
