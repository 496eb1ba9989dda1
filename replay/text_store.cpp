#include "replay/text_store.h"

#include <cstdlib>
#include <cstring>

TextStore text_store{};

namespace {

constexpr u32 end_marker = 0xFFFFFFFF;  // word 0 of the check block that follows the entries

u32 load_frame(const u8* b) {
  return static_cast<u32>(b[0]) | static_cast<u32>(b[1]) << 8 | static_cast<u32>(b[2]) << 16 |
         static_cast<u32>(b[3]) << 24;
}

TextEntry** new_slots(u32 count) {
  return static_cast<TextEntry**>(std::malloc(sizeof(TextEntry*) * static_cast<std::size_t>(count)));
}

// The store's first allocation, made at its reset (a game's start): the first 8 slots, the first
// chunk and the table that lists it, so that no frame early in a game allocates them.
bool first_slots() {
  TextEntrySlots& slots = text_store.entries;
  auto* block = static_cast<TextEntry**>(
      std::malloc(sizeof(TextEntry*) * (text_slot_first + text_slot_chunk) + sizeof(TextEntry**) * text_slot_table));
  if (block == nullptr) return false;
  auto* table = reinterpret_cast<TextEntry***>(block + text_slot_first + text_slot_chunk);
  for (u32 i = 0; i < text_slot_table; ++i) table[i] = nullptr;
  table[0] = block + text_slot_first;
  slots.first = block;
  slots.tables[0] = table;
  text_store.capacity = text_slot_first;
  return true;
}

// Makes room for one more slot: the first block, or one more chunk (and, every 1024 chunks, the
// table that lists it), so that the slots filled so far stay where they are.
bool grow_for_one() {
  TextStore& s = text_store;
  if (s.capacity > s.count) return true;
  if (s.entries.first == nullptr) return first_slots();
  if (s.capacity > 0xFFFFFFFFu - text_slot_chunk) return false;  // the count no longer fits 32 bits
  u32 chunk = (s.capacity - text_slot_first) / text_slot_chunk;
  TextEntry***& table = s.entries.tables[chunk / text_slot_table];
  if (table == nullptr) {
    table = static_cast<TextEntry***>(std::calloc(text_slot_table, sizeof(TextEntry**)));
    if (table == nullptr) return false;
  }
  TextEntry**& slots = table[chunk % text_slot_table];
  if (slots == nullptr) slots = new_slots(text_slot_chunk);  // the first chunk is there already
  if (slots == nullptr) return false;
  s.capacity += text_slot_chunk;
  return true;
}

// Frees the chunks and tables, and the first allocation with the first chunk and table in it.
void free_slots(TextEntrySlots& slots) {
  for (u32 t = 0; t < text_slot_tables; ++t) {
    TextEntry*** table = slots.tables[t];
    if (table == nullptr) continue;
    for (u32 i = t == 0 ? 1 : 0; i < text_slot_table; ++i) std::free(table[i]);
    if (t != 0) std::free(table);
  }
  std::free(slots.first);
}

}  // namespace

// A block of entries: this header, then the entries back to back.
struct TextBlock {
  TextBlock* older;
  u32 used;  // bytes of entries behind the header
  u32 size;
};

namespace {

constexpr u32 text_block_bytes = 16 * 1024;
constexpr u32 own_block_above = text_block_bytes / 4;  // a larger entry gets a block of its own

TextBlock* new_block(u32 size) {
  auto* block = static_cast<TextBlock*>(std::malloc(sizeof(TextBlock) + static_cast<std::size_t>(size)));
  if (block != nullptr) *block = TextBlock{nullptr, 0, size};
  return block;
}

u8* block_bytes(TextBlock* block) { return reinterpret_cast<u8*>(block + 1); }

// Room for size bytes of a new entry, or null. A large entry's own block goes behind the newest
// one, which stays the one to fill.
u8* place_entry(u32 size) {
  TextBlock*& newest = text_store.blocks;
  if (newest != nullptr && newest->size - newest->used >= size) {
    u8* at = block_bytes(newest) + newest->used;
    newest->used += size;
    return at;
  }
  if (size > own_block_above) {
    TextBlock* own = new_block(size);
    if (own == nullptr) return nullptr;
    own->used = size;
    if (newest != nullptr) {
      own->older = newest->older;
      newest->older = own;
    } else {
      newest = own;
    }
    return block_bytes(own);
  }
  TextBlock* block = new_block(text_block_bytes);
  if (block == nullptr) return nullptr;
  block->older = newest;
  newest = block;
  block->used = size;
  return block_bytes(block);
}

// The first NUL at or after text; the data ends in one, so it is found before end. Eight bytes
// are tested at a time while eight remain (a load every frame of an hour is 83 000 entries).
const u8* find_nul(const u8* text, const u8* end) {
  constexpr u64 ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
  while (end - text >= 8) {
    u64 chunk;
    std::memcpy(&chunk, text, sizeof chunk);
    if (((chunk - ones) & ~chunk & highs) != 0) break;  // a zero byte among these eight
    text += 8;
  }
  while (*text != 0) ++text;
  return text;
}

}  // namespace

u32 text_entry_frame(const TextEntry* entry) { return load_frame(entry->frame_le); }

const char* text_entry_text(const TextEntry* entry) {
  return reinterpret_cast<const char*>(entry->frame_le) + sizeof entry->frame_le;
}

u32 text_entry_size(const TextEntry* entry) {
  return static_cast<u32>(5 + std::strlen(text_entry_text(entry)));
}

bool text_entry_is_first_person(const TextEntry* entry) {
  char kind = text_entry_text(entry)[0];
  return kind == '~' || kind == '^';
}

void text_store_reset() {
  TextStore& s = text_store;
  while (TextBlock* block = s.blocks) {
    s.blocks = block->older;
    std::free(block);
  }
  free_slots(s.entries);
  std::free(s.loaded_block);
  s = TextStore{};
  grow_for_one();  // the first 8 slots
}

void text_store_add(u32 frame, const char* text) {
  if (text == nullptr || text[0] == '\0' || frame == 0) return;
  if (!grow_for_one()) return;
  std::size_t length = std::strlen(text);
  if (length > 0xFFFFFFFFu - 5 - sizeof(TextBlock)) return;
  auto* entry = reinterpret_cast<TextEntry*>(place_entry(static_cast<u32>(5 + length)));
  if (entry == nullptr) return;
  for (int i = 0; i < 4; ++i) entry->frame_le[i] = static_cast<u8>(frame >> (8 * i));
  std::memcpy(entry->frame_le + 4, text, length + 1);

  TextStore& s = text_store;
  if (s.play_cursor > s.count) s.play_cursor = s.count;
  // The entry goes in at the play position. In a live game, the only time the plugin adds, that
  // is the end of the list; should a line arrive while a replay is read, the later entries move
  // up instead of being lost.
  for (u32 i = s.count; i > s.play_cursor; --i) s.entries[i] = s.entries[i - 1];
  s.entries[s.play_cursor] = entry;
  ++s.count;
  ++s.play_cursor;
  s.total_size += static_cast<u32>(5 + length);
}

u32 text_store_count() { return text_store.count; }

TextStoreHeld text_store_held() {
  const TextStore& s = text_store;
  TextStoreHeld held{s.count, 0, 0, s.loaded_size, s.capacity};
  for (u32 i = 0; i < s.count; ++i)
    if (text_entry_is_first_person(s.entries[i])) ++held.first_person;
  for (const TextBlock* block = s.blocks; block != nullptr; block = block->older) held.block_bytes += block->size;
  return held;
}

u32 text_store_payload_size() {
  u64 size = 0;
  for (u32 i = 0; i < text_store.count; ++i) size += text_entry_size(text_store.entries[i]);
  return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<u32>(size);
}

u32 text_store_serialize(u8* out, u32 size) {
  u32 used = 0;
  for (u32 i = 0; i < text_store.count; ++i) {
    u32 n = text_entry_size(text_store.entries[i]);
    if (n > size - used) break;
    std::memcpy(out + used, text_store.entries[i]->frame_le, n);
    used += n;
  }
  return used;
}

u32 text_store_load(u8* block, u32 size) {
  text_store_reset();
  if (size == 0 || block[size - 1] != 0) {
    std::free(block);
    return 0;
  }
  text_store.loaded_block = block;
  text_store.loaded_size = size;
  u32 p = 0;
  if (size <= 5) return p;
  for (;;) {
    if (load_frame(block + p) == end_marker) return p;
    u32 next = static_cast<u32>(find_nul(block + p + 4, block + size) - block) + 1;
    if (!grow_for_one()) return p;
    text_store.entries[text_store.count++] = reinterpret_cast<TextEntry*>(block + p);
    p = next;
    if (!(p + 5 < size)) return p;
  }
}
