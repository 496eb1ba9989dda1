/*
 * Exercises the replay text store, which holds entries of a frame number and a NUL-terminated
 * text. Entries are added in play order and kept in slots that never move. They serialize as a
 * 4-byte little-endian frame, the text and its NUL, and can be browsed, loaded from a file's block
 * and reset. The Store fixture resets the global store before and after each test, so every test
 * starts with 8 slots and no entries. The helpers texts() and serialized() read the global store
 * back so that whole results can be compared at once. The last two tests check the clock time and
 * the line layout used when texts are exported.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "replay/export_format.h"
#include "replay/rwt_playback.h"
#include "replay/text_store.h"
#include "tests/replay/replay_support.h"

namespace {

using rwt_test::entry;

// Copies each entry's text in index order, so a test can compare the store's whole sequence with
// one vector.
std::vector<std::string> texts() {
  std::vector<std::string> out;
  for (u32 i = 0; i < text_store.count; ++i) out.emplace_back(text_entry_text(text_store.entries[i]));
  return out;
}

// The zeroed buffer is sized by text_store_payload_size(), and only the n bytes the serializer
// reports are kept, so a short write shows up as a shorter string and not as trailing zeros.
std::string serialized() {
  std::string bytes(text_store_payload_size(), '\0');
  u32 n = text_store_serialize(reinterpret_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()));
  return bytes.substr(0, n);
}

class Store : public ::testing::Test {
 protected:
  // The store is global state, so it is reset on both sides of each test; otherwise one test's
  // entries and cursors would leak into the next.
  void SetUp() override { text_store_reset(); }
  void TearDown() override { text_store_reset(); }
};

TEST_F(Store, AddsInOrderAndIgnoresEmptyTextAndFrameZero) {
  const std::string banner = "Replay saved by Boxer with Velkor 1.0.0.0";
  text_store_add(1, banner.c_str());
  // Frame 0, a null text and an empty text are each dropped, which is why only two of these five
  // adds count.
  text_store_add(0, "before the first frame");
  text_store_add(5, nullptr);
  text_store_add(5, "");
  text_store_add(40, "gg");
  EXPECT_EQ(text_store_count(), 2u);
  EXPECT_EQ(texts(), (std::vector<std::string>{banner, "gg"}));
  EXPECT_EQ(text_entry_frame(text_store.entries[1]), 40u);
  // Each entry costs 4 frame bytes plus its text plus a NUL, so 5 + banner.size() for the banner
  // and 5 + 2 for "gg".
  EXPECT_EQ(text_store.total_size, 5 + banner.size() + 5 + 2);
  EXPECT_EQ(text_store.play_cursor, 2u) << "in a live game the play position is the end";
  EXPECT_EQ(text_store_payload_size(), text_store.total_size);
}

TEST_F(Store, SerializesFrameTextAndNulWithoutPadding) {
  text_store_add(1, "ab");
  text_store_add(300, "c");
  // Frame 300 is 0x12C, stored little-endian as 2C 01 00 00; the two entries take 7 + 6 = 13
  // bytes. The length is passed because the embedded NULs would end a C-string constructor early.
  const std::string expected("\x01\x00\x00\x00" "ab\x00" "\x2C\x01\x00\x00" "c\x00", 13);
  EXPECT_EQ(serialized(), expected);

  std::string small(9, '\0');
  // The first entry's 7 bytes fit in 9, but the second would need 13 in all, so 7 is returned and
  // no part of an entry is written.
  EXPECT_EQ(text_store_serialize(reinterpret_cast<u8*>(small.data()), 9), 7u) << "only whole entries that fit";
}

TEST_F(Store, AnHourOfRecordsKeepsEveryEntry) {
  // 82800 = 23 frames a second × 3600 s, one hour at the rate the export test below uses.
  constexpr u32 frames = 82800;
  for (u32 f = 1; f <= frames; ++f) text_store_add(f, ("~" + std::to_string(f) + "|").c_str());
  ASSERT_EQ(text_store_count(), frames);
  EXPECT_GE(text_store.capacity, frames);
  // Eight first slots plus chunks of 1024 always give a multiple of 8.
  EXPECT_EQ(text_store.capacity % 8, 0u);
  // Indexes 8 and 9 sit on either side of the first block's end, and 41400 falls in a later chunk.
  for (u32 f : {1u, 8u, 9u, 41400u, frames}) {
    EXPECT_EQ(text_entry_frame(text_store.entries[f - 1]), f);
    EXPECT_EQ(text_entry_text(text_store.entries[f - 1]), "~" + std::to_string(f) + "|");
  }
}

// What the debug log tells of the store at each game's start: an evening's soak follows it.
TEST_F(Store, TellsWhatItHoldsAndAResetGivesItBack) {
  // 3000 first-person records, then one chat line and one record starting with '^'.
  for (u32 f = 1; f <= 3000; ++f) text_store_add(f, ("~" + std::to_string(f) + "|10|20|").c_str());
  text_store_add(3001, "Bob: gg");
  text_store_add(3002, "^0|");
  TextStoreHeld held = text_store_held();
  EXPECT_EQ(held.entries, 3002u);
  // 3000 records starting with '~' plus "^0|" make 3001; "Bob: gg" does not count.
  EXPECT_EQ(held.first_person, 3001u);
  EXPECT_GE(held.slots, 3002u);
  EXPECT_GE(held.block_bytes, u64{text_store_payload_size()}) << "every added entry lives in a block";
  // Nothing came from a file, so no loaded block is held.
  EXPECT_EQ(held.loaded_bytes, 0u);
  text_store_reset();
  held = text_store_held();
  EXPECT_EQ(held.entries, 0u);
  EXPECT_EQ(held.block_bytes, 0u);
  // After a reset the eight first slots remain and no blocks do.
  EXPECT_EQ(held.slots, 8u);
}

TEST_F(Store, ResetEmptiesTheStoreAndCursors) {
  text_store_add(3, "one");
  text_store_add(4, "two");
  // Set by hand so the reset is seen to clear the browse cursor as well.
  text_store.browse_cursor = 1;
  text_store_reset();
  EXPECT_EQ(text_store.count, 0u);
  EXPECT_EQ(text_store.total_size, 0u);
  EXPECT_EQ(text_store.play_cursor, 0u);
  EXPECT_EQ(text_store.browse_cursor, 0u);
  EXPECT_EQ(text_store.capacity, 8u);
  // The slots survive the reset, so the next add needs no allocation of the first block.
  EXPECT_NE(text_store.entries, nullptr);
}

TEST_F(Store, AnAddBehindThePlayPositionLosesNoEntry) {
  text_store_add(10, "a");
  text_store_add(20, "b");
  text_store_add(30, "c");
  text_store.play_cursor = 1;  // as while a replay is read
  // The entry goes in at the play position, index 1. The later entries move up one and the cursor
  // follows to 2, so the next entry played is still "b".
  text_store_add(15, "new");
  EXPECT_EQ(texts(), (std::vector<std::string>{"a", "new", "b", "c"}));
  EXPECT_EQ(text_store.play_cursor, 2u);
  EXPECT_EQ(serialized(), entry(10, "a") + entry(15, "new") + entry(20, "b") + entry(30, "c"));
}

TEST_F(Store, FirstPersonRecordsAreTellTaleByTheirFirstCharacter) {
  // Only the first character decides: '~' and '^' mark records, and "a~" is not one although it
  // holds '~'.
  for (const char* text : {"~1|2|3|4|", "^2|", "hello", "a~"}) text_store_add(1, text);
  std::vector<bool> kinds;
  for (u32 i = 0; i < text_store.count; ++i) kinds.push_back(text_entry_is_first_person(text_store.entries[i]));
  EXPECT_EQ(kinds, (std::vector<bool>{true, true, false, false}));
}

// The slots live in a block of 8 and then in chunks of 1024 that never move: the counts below
// sit on either side of each boundary.
TEST_F(Store, ChunksGrowAtTheirBoundariesAndKeepFilledSlotsInPlace) {
  struct Case {
    u32 count;
    u32 capacity;
  };
  std::vector<TextEntry* const*> slots;
  u32 added = 0;
  // Capacity grows from 8 by 1024 at a time: 8, 1032, 2056, 3080. Each count sits at or just past
  // one of those boundaries.
  for (const Case& c : {Case{1, 8}, Case{8, 8}, Case{9, 1032}, Case{1032, 1032}, Case{1033, 2056}, Case{2056, 2056},
                        Case{2057, 3080}}) {
    for (; added < c.count; ++added) {
      text_store_add(added + 1, ("line " + std::to_string(added)).c_str());
      // The slot's address is kept when it is filled, so each later growth can be checked for
      // moving it.
      slots.push_back(&text_store.entries[added]);
    }
    EXPECT_EQ(text_store.capacity, c.capacity) << c.count << " entries";
    for (u32 i = 0; i < added; ++i) {
      ASSERT_EQ(&text_store.entries[i], slots[i]) << "slot " << i << " moved at " << c.count << " entries";
      ASSERT_EQ(text_entry_frame(text_store.entries[i]), i + 1);
      ASSERT_EQ(std::string(text_entry_text(text_store.entries[i])), "line " + std::to_string(i));
    }
  }
  std::string expected;
  for (u32 i = 0; i < added; ++i) expected += entry(i + 1, "line " + std::to_string(i));
  EXPECT_EQ(serialized(), expected);
  EXPECT_EQ(text_store_payload_size(), expected.size());
}

// Entries are copied back to back into blocks of 16 kB; one larger than a quarter of a block
// that does not fit in the newest block gets a block of its own, and the entries after it go on
// filling the newest block.
TEST_F(Store, LongEntriesGetABlockOfTheirOwnAndShortOnesFillTheBlocks) {
  // 10000 bytes is more than a quarter of a 16 kB block, so it gets a block of its own; 70000 does
  // not fit in any 16 kB block.
  const std::string long_text(10000, 'x'), longer_text(70000, 'y');
  std::vector<std::string> expected;
  auto add = [&expected](u32 frame, const std::string& text) {
    text_store_add(frame, text.c_str());
    expected.push_back(text);
  };
  add(1, "first");
  add(2, longer_text);
  add(3, "after the long one");
  for (u32 f = 4; f <= 2000; ++f) add(f, "~" + std::to_string(f) + "|" + std::to_string(f * 7) + "|");  // > 16 kB
  add(2001, long_text);
  add(2002, "last");
  EXPECT_EQ(texts(), expected);
  EXPECT_EQ(text_entry_frame(text_store.entries[2]), 3u);
  // "first" takes 4 + 5 + 1 = 10 bytes, so entry 2 starts 10 bytes after entry 0. The 70000-byte
  // text was placed elsewhere and left no gap.
  EXPECT_EQ(text_store.entries[2]->frame_le, text_store.entries[0]->frame_le + 5 + 5)
      << "the entry after the long one follows the one before it";
  std::string payload;
  for (u32 i = 0; i < expected.size(); ++i) payload += entry(text_entry_frame(text_store.entries[i]), expected[i]);
  EXPECT_EQ(serialized(), payload);
  EXPECT_EQ(text_store.total_size, payload.size());
}

// Where slots lie, down to the last index a u32 count allows; tables of a million entries are
// too many to add in a test, so the slots are laid out by hand.
TEST(TextEntrySlots, IndexesFindTheirChunkAndTable) {
  // The slots are laid out by hand: 8 first slots, then tables of chunk pointers. An index past 8
  // picks its table by (i - 8) / per_table and its chunk and slot within that table.
  TextEntry* first[text_slot_first];
  std::vector<TextEntry*> chunk_a(text_slot_chunk), chunk_b(text_slot_chunk), chunk_c(text_slot_chunk),
      chunk_d(text_slot_chunk);
  std::vector<TextEntry**> table_0(text_slot_table), table_1(text_slot_table), table_last(text_slot_table);
  table_0[0] = chunk_a.data();
  table_0[text_slot_table - 1] = chunk_b.data();
  table_1[0] = chunk_c.data();
  table_last[text_slot_table - 1] = chunk_d.data();
  // Only the tables and chunks that the checked indexes reach are set; the rest stay null from the
  // value-initialisation.
  auto* slots = new TextEntrySlots{};
  slots->first = first;
  slots->tables[0] = table_0.data();
  slots->tables[1] = table_1.data();
  slots->tables[text_slot_tables - 1] = table_last.data();
  constexpr u32 per_table = text_slot_chunk * text_slot_table;
  EXPECT_EQ(&(*slots)[0], &first[0]);
  EXPECT_EQ(&(*slots)[7], &first[7]);
  EXPECT_EQ(&(*slots)[8], &chunk_a[0]);
  EXPECT_EQ(&(*slots)[8 + 1023], &chunk_a[1023]);
  // The last slot of table 0 is the last slot of its last chunk.
  EXPECT_EQ(&(*slots)[8 + per_table - 1], &chunk_b[1023]);
  EXPECT_EQ(&(*slots)[8 + per_table], &chunk_c[0]);
  // The largest u32 index falls in the last table's last chunk. Removing the first 8 slots, the
  // earlier tables and that table's first 1023 chunks leaves its offset in chunk_d.
  EXPECT_EQ(&(*slots)[0xFFFFFFFFu], &chunk_d[0xFFFFFFFFu - 8 - (text_slot_tables - 1) * per_table - 1023 * 1024]);
  delete slots;
}

TEST_F(Store, ResetAfterManyChunksStartsAgainWithEightSlots) {
  for (u32 f = 1; f <= 3000; ++f) text_store_add(f, "~1|2|3|4|");
  text_store_reset();
  EXPECT_EQ(text_store.count, 0u);
  EXPECT_EQ(text_store.capacity, 8u);
  // After a reset, no chunk beyond the first is kept in table 0.
  EXPECT_EQ(text_store.entries.tables[0][1], nullptr) << "the chunks went with the entries";
  // The first chunk's slots lie right after the eight first slots, yet the capacity stays 8 until
  // an add needs a ninth slot.
  EXPECT_EQ(text_store.entries.tables[0][0], text_store.entries.first + 8) << "the first chunk comes with the reset";
  for (u32 f = 1; f <= 30; ++f) text_store_add(f, ("again " + std::to_string(f)).c_str());
  EXPECT_EQ(text_store.capacity, 1032u);
  EXPECT_EQ(texts().front(), "again 1");
  EXPECT_EQ(texts().back(), "again 30");
}

// An add while a replay is read moves every later entry up, across the chunks' boundaries.
TEST_F(Store, AnAddBehindThePlayPositionMovesEntriesAcrossChunks) {
  // 1032 entries fill the first 8 slots and the first chunk exactly, so the insert below needs a
  // second chunk, giving a capacity of 2056.
  for (u32 f = 1; f <= 1032; ++f) text_store_add(f, std::to_string(f).c_str());  // the first chunk full
  text_store.play_cursor = 3;
  // Inserted at play position 3. Entries 3..1031 each move up one, and the last of them crosses
  // into the new chunk.
  text_store_add(3, "new");
  EXPECT_EQ(text_store.count, 1033u);
  EXPECT_EQ(text_store.capacity, 2056u);
  EXPECT_EQ(text_store.play_cursor, 4u);
  std::vector<std::string> expected{"1", "2", "3", "new"};
  for (u32 f = 4; f <= 1032; ++f) expected.push_back(std::to_string(f));
  EXPECT_EQ(texts(), expected);
}

// The chat box's Up and Down keys skip first-person records over the chunks' boundaries.
TEST_F(Store, BrowsingSkipsRecordsAcrossChunks) {
  text_store_add(1, "banner");                                         // index 0
  for (u32 f = 2; f <= 7; ++f) text_store_add(f, "~1|1|1|1|");         // 1..6
  text_store_add(8, "before the boundary");                            // 7, the last of the first block
  for (u32 f = 9; f <= 1100; ++f) text_store_add(f, "~2|2|2|2|");      // 8..1099: over the first chunk
  text_store_add(1101, "gg");                                          // 1100, in the second chunk
  for (u32 f = 1102; f <= 2100; ++f) text_store_add(f, "~3|3|3|3|");   // 1101..2099, into the third
  // Puts the browse cursor at the end of the store before browsing backward.
  text_store_sync_browse();
  std::vector<std::string> shown;
  for (u32 forward : {0u, 0u, 0u, 0u, 1u, 1u, 1u}) {
    // forward 0 steps back and 1 steps on; the second argument is 1 only on the first call.
    const char* text = text_store_browse(forward, shown.empty() ? 1 : 0);
    shown.emplace_back(text != nullptr ? text : "(none)");
  }
  // Going back past "banner" gives "banner" again, not null. Going forward past "gg" finds only
  // records, so it gives null and leaves the cursor at 2100, the count.
  EXPECT_EQ(shown, (std::vector<std::string>{"gg", "before the boundary", "banner", "banner", "before the boundary",
                                             "gg", "(none)"}));
  EXPECT_EQ(text_store.browse_cursor, 2100u);
}

// Entries read from a file point into the file's block, whichever chunk holds their slot.
TEST_F(Store, LoadingManyEntriesFillsChunksFromTheBlock) {
  std::string data;
  // Every 50th frame is a chat line and the rest are records, all in the serialized entry format.
  for (u32 f = 1; f <= 2100; ++f) data += entry(f, f % 50 == 0 ? "chat " + std::to_string(f) : "~" + std::to_string(f) + "|");
  data += std::string(4, '\xFF') + std::string(12, '\0');  // a check block: its marker word first
  // The block comes from malloc, and the store takes it over until the reset at the end.
  auto* block = static_cast<u8*>(std::malloc(data.size()));
  std::memcpy(block, data.data(), data.size());
  u32 stop = text_store_load(block, static_cast<u32>(data.size()));
  // Loading stops at the check block, so its 16 bytes are not read as an entry.
  EXPECT_EQ(stop, data.size() - 16);
  ASSERT_EQ(text_store.count, 2100u);
  // 2100 entries need 8 + 3 × 1024 = 3080 slots.
  EXPECT_EQ(text_store.capacity, 3080u);
  for (u32 i : {0u, 7u, 8u, 1031u, 1032u, 2055u, 2056u, 2099u}) {
    const u8* p = text_store.entries[i]->frame_le;
    // Each loaded entry points into the block itself instead of into a copy.
    EXPECT_TRUE(p >= block && p < block + data.size()) << i;
    EXPECT_EQ(text_entry_frame(text_store.entries[i]), i + 1);
  }
  EXPECT_EQ(serialized(), data.substr(0, data.size() - 16));

  // With the play position at 0, the new entry goes first whatever its frame.
  text_store_add(150, "added while the replay is read");  // the play position is 0
  EXPECT_EQ(texts().front(), "added while the replay is read");
  EXPECT_EQ(text_store.count, 2101u);
  text_store_reset();  // frees the added entry and the block, not the entries inside the block
  EXPECT_EQ(text_store.loaded_block, nullptr);
}

TEST(ExportFormat, ClockTimeAtTwentyThreeFramesASecond) {
  struct Case {
    u32 frame;
    const char* time;
  };
  // At 23 frames a second, 1380 frames is a minute and 82800 an hour. Hours stop at 99 while
  // minutes and seconds keep the true time: 8280000 frames is 360000 s, shown as 99:00:00.
  // 0xFFFFFFFF frames is 186737708 s, whose remainder of 2108 s gives 35:08.
  for (const Case& c : {Case{0, "00:00:00 "}, Case{22, "00:00:00 "}, Case{23, "00:00:01 "}, Case{1380, "00:01:00 "},
                        Case{2300, "00:01:40 "}, Case{82799, "00:59:59 "}, Case{82800, "01:00:00 "},
                        Case{8279999, "99:59:59 "}, Case{8280000, "99:00:00 "}, Case{0xFFFFFFFF, "99:35:08 "}}) {
    char out[game_time_size];
    format_game_time(out, c.frame);
    EXPECT_STREQ(out, c.time) << c.frame;
  }
}

TEST(ExportFormat, LineIsTimeTextAndCrLfWithTheTextCut) {
  char line[export_line_size];
  // 9 characters of time, 2 of text and CR LF make 13.
  EXPECT_EQ(text_export_line(line, 2300, "gg"), 13u);
  EXPECT_STREQ(line, "00:01:40 gg\r\n");

  const std::string long_text(2000, 'x');
  u32 length = text_export_line(line, 1, long_text.c_str());
  // The text is cut to 1011 characters, so the line is 9 + 1011 + 2 long.
  EXPECT_EQ(length, 9u + 1011u + 2u);
  EXPECT_EQ(std::string(line), "00:00:00 " + std::string(1011, 'x') + "\r\n");
}

}  // namespace
