#pragma once
// Replay With Text: the time-ordered entries of the game on screen (chat lines, the banner,
// first-person records). One store per process, touched only by the game's thread.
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

// The store's slots, one pointer to an entry each: the first 8 in a block of their own (all a
// store offers after a reset; the same allocation holds the first chunk and table), every later
// one in a chunk of 1024 slots, found through a table of 1024 chunks. Chunks and tables stay
// where they were allocated, so an add never copies the slots already filled (a doubling array
// copies all of them when it grows: 0.7 MB at once in the second half of an hour's game).
// Finding slot i costs two table look-ups. 4096 tables hold every u32 index.
inline constexpr u32 text_slot_first = 8;
inline constexpr u32 text_slot_chunk = 1024;
inline constexpr u32 text_slot_table = 1024;  // chunks a table holds
inline constexpr u32 text_slot_tables = 4096;

struct TextEntrySlots {
  TextEntry** first;
  TextEntry*** tables[text_slot_tables];

  // The slot of entry index, which must lie below the store's capacity.
  TextEntry*& operator[](u32 index) const {
    if (index < text_slot_first) return first[index];
    u32 i = index - text_slot_first;
    return tables[i / (text_slot_chunk * text_slot_table)][i / text_slot_chunk % text_slot_table][i % text_slot_chunk];
  }
  // The first block: null before the first reset, and the one allocation a store holds after
  // one (so the slots compare with nullptr as an array of them did).
  operator void*() const { return first; }
};

// The bytes of the entries added (not those read from a replay) live in blocks of 16 kB, one
// after the other; a reset frees the blocks, not the entries one by one.
struct TextBlock;

struct TextStore {
  TextEntrySlots entries;
  u32 count;
  u32 capacity;  // slots allocated: 8, then 1024 more with each chunk
  u32 total_size;     // serialized size; after a replay was read, what the reader set
  u32 play_cursor;    // next entry to hand out while a replay runs; equals count in a live game
  u32 browse_cursor;  // entry shown by the chat box's Up and Down keys
  // Entries read from a replay share this one block (the section's data as read); they are
  // not freed one by one.
  u8* loaded_block;
  u32 loaded_size;
  TextBlock* blocks;  // the newest block first
};

extern TextStore text_store;

// Frees every entry and starts an empty store of 8 slots.
void text_store_reset();
// Appends a copy of text at frame; ignored for a null or empty text or frame 0. Its time does
// not grow with the store: a copy into the newest block, and now and then an allocation of a
// fixed size (a block, a chunk of slots, every million entries a table).
void text_store_add(u32 frame, const char* text);
u32 text_store_count();

// What the store holds in memory: its entries (of them first-person records), the bytes of its
// blocks of added entries and of the section read from a replay, and its slots.
struct TextStoreHeld {
  u32 entries;
  u32 first_person;
  u64 block_bytes;
  u32 loaded_bytes;
  u32 slots;
};
TextStoreHeld text_store_held();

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
