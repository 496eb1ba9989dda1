#pragma once
// Replay With Text: the time-ordered entries of the game on screen (chat lines, the banner,
// first-person records). One store per process, touched only by the game's thread.
#include <bit>

#include "platform/types.h"

// One entry, laid out exactly as in a replay's text section: the frame as 4 little-endian
// bytes, then the text and its NUL. Alignment 1, so an entry can live anywhere in a buffer
// read from a file.
struct TextEntry {
  u8 frame_le[4];
};

u32 text_entry_frame(const TextEntry* entry);
const char* text_entry_text(const TextEntry* entry);
// 5 + the length of the text: the entry's size in the section.
u32 text_entry_size(const TextEntry* entry);
// A first-person record ("~" position or "^" header), never shown as text.
bool text_entry_is_first_person(const TextEntry* entry);

// The store's slots, one pointer to an entry each, in segments that stay where they were
// allocated: segment k holds 8 << k slots, so the first 8 * (2^m - 1) slots lie in m segments.
// An add never copies the slots already filled (a doubling array copies all of them when it
// grows: 0.7 MB at once in the second half of an hour's game), and finding slot i costs a bit
// scan. 29 segments hold every index below 2^32 - 8.
inline constexpr u32 text_slot_first_segment = 8;
inline constexpr u32 text_slot_segments = 29;

struct TextEntrySlots {
  TextEntry** segment[text_slot_segments];

  // The slot of entry index, which must lie below the store's capacity.
  TextEntry*& operator[](u32 index) const {
    u32 position = index + text_slot_first_segment;  // segment k: positions 8 << k to (16 << k) - 1
    u32 k = static_cast<u32>(std::bit_width(position)) - 4;
    return segment[k][position - (text_slot_first_segment << k)];
  }
  // The first segment: null before the first reset, and the one block a store holds after one
  // (so the slots compare with nullptr as an array of them did).
  operator void*() const { return segment[0]; }
};

struct TextStore {
  TextEntrySlots entries;
  u32 count;
  u32 capacity;  // slots in the segments allocated: 8, 24, 56, ... (8 * (2^m - 1))
  u32 total_size;     // serialized size; after a replay was read, what the reader set
  u32 play_cursor;    // next entry to hand out while a replay runs; equals count in a live game
  u32 browse_cursor;  // entry shown by the chat box's Up and Down keys
  // Entries read from a replay share this one block (the section's data as read); they are
  // not freed one by one.
  u8* loaded_block;
  u32 loaded_size;
};

extern TextStore text_store;

// Frees every entry and starts an empty store of 8 slots.
void text_store_reset();
// Appends a copy of text at frame; ignored for a null or empty text or frame 0. Its time does
// not grow with the store (one allocation for the entry, now and then one for a segment).
void text_store_add(u32 frame, const char* text);
u32 text_store_count();

// The serialized size of the entries now held (equals total_size during a live game).
u32 text_store_payload_size();
// Writes the entries in store order (frame, text, NUL each) into out; an entry that would not
// fit ends the writing. Returns the number of bytes written.
u32 text_store_serialize(u8* out, u32 size);

// Empties the store and fills it from a section's data, which it takes over (the entries stay
// in that one block until the next reset): the entries from the start of the data until the end
// marker or until fewer than 6 bytes remain. Data that does not end in a NUL is not parsed.
// count grows; the cursors and total_size stay 0. Returns where the walk stopped.
u32 text_store_load(u8* block, u32 size);
