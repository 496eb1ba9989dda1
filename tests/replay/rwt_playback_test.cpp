/*
 * Tests how text_store hands out entries while a replay plays and while the chat box browses it.
 * replay_of fills the store with text_store_add, then sets the play cursor to the start and the
 * replay flag. text_store_next_due and text_store_next_due_record both advance play_cursor, so the
 * tests call them in turn and check how they interleave. keys drives text_store_browse and
 * text_store_sync_browse from a short script of key letters.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/game_map.h"
#include "replay/rwt_playback.h"
#include "replay/text_store.h"
#include "state/match_state.h"
#include "tests/replay/replay_support.h"

namespace {

// Turns a null result into "(none)", so sequences with gaps compare as strings.
std::string or_none(const char* text) { return text != nullptr ? text : "(none)"; }

class Playback : public rwt_test::ReplayTest {
 protected:
  // The store as a loaded replay leaves it: the entries, the play position at the start.
  void replay_of(const std::vector<std::pair<u32, const char*>>& entries) {
    for (const auto& [frame, text] : entries) text_store_add(frame, text);
    text_store.play_cursor = 0;
    match.is_replay = 1;
  }
  void TearDown() override {
    // Clears the flag replay_of set, so later tests start outside a replay.
    match.is_replay = 0;
    ReplayTest::TearDown();
  }
};

TEST_F(Playback, EntriesComeOutOnePerTickOnceTheirFrameIsReached) {
  replay_of({{1, "banner"}, {5, "a"}, {5, "~1|2|3|4|"}, {9, "c"}});
  std::vector<std::string> out;
  // One entry comes out per call even when several share a frame: the two frame-5 entries appear
  // at ticks 5 and 6, and "c" waits for frame 9.
  for (u32 frame : {0u, 1u, 2u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u}) out.push_back(or_none(text_store_next_due(frame)));
  EXPECT_EQ(out, (std::vector<std::string>{"(none)", "banner", "(none)", "(none)", "a", "~1|2|3|4|", "(none)", "(none)",
                                           "c", "(none)", "(none)"}));
}

TEST_F(Playback, RecordsComeOutAsTheyFallDueUpToTheNextTextLine) {
  replay_of({{1, "banner"}, {1, "^0|"}, {1, "~1|1|1|1|"}, {2, "~2|2|2|2|"}, {2, "hi"}, {3, "~3|3|3|3|"}});
  auto records = [](u32 frame) {
    std::vector<std::string> out;
    while (const char* record = text_store_next_due_record(frame)) out.emplace_back(record);
    return out;
  };
  // The banner at index 0 is a text line. No record is returned past it, so text_store_next_due
  // must take it first.
  EXPECT_TRUE(records(1).empty()) << "a text line is next";
  EXPECT_STREQ(text_store_next_due(1), "banner");
  // Records stop at the frame limit: the frame-2 record waits even though it is the next entry.
  EXPECT_EQ(records(1), (std::vector<std::string>{"^0|", "~1|1|1|1|"})) << "not those of frame 2 yet";
  EXPECT_EQ(records(2), std::vector<std::string>{"~2|2|2|2|"});
  EXPECT_STREQ(text_store_next_due(2), "hi");
  // "~3|3|3|3|" is due only at frame 3, so nothing more is returned at frame 2.
  EXPECT_TRUE(records(2).empty());
  EXPECT_EQ(records(3), std::vector<std::string>{"~3|3|3|3|"});
  EXPECT_EQ(text_store.play_cursor, text_store.count);
  EXPECT_EQ(text_store_next_due_record(4), nullptr);

  text_store_reset();
  replay_of({{1, "~1|1|1|1|"}});
  // After a reset and refill, game state 0 still yields no record.
  game::game_state.set(0);
  EXPECT_EQ(text_store_next_due_record(1), nullptr) << "outside a game";
}

TEST_F(Playback, EntriesWithoutTextArePassedOverOnTheWayToARecord) {
  std::string data = rwt_test::entry(1, "") + rwt_test::entry(1, "~1|") + rwt_test::entry(1, "") + rwt_test::entry(2, "x");
  auto* block = static_cast<u8*>(std::malloc(data.size()));
  std::memcpy(block, data.data(), data.size());
  // Loads raw entries directly, keeping the two with empty text; the block is not freed here.
  text_store_load(block, static_cast<u32>(data.size()));
  match.is_replay = 1;
  EXPECT_STREQ(text_store_next_due_record(1), "~1|");
  EXPECT_EQ(text_store_next_due_record(1), nullptr);
  // The empty entry after the record is passed over in the search for the next record, which
  // leaves the cursor on "x".
  EXPECT_EQ(text_store.play_cursor, 3u) << "the second empty entry went too";
  EXPECT_EQ(text_store_next_due(1), nullptr) << "x is due at frame 2";
}

TEST_F(Playback, NothingComesOutOutsideAGameOrWithoutAStore) {
  replay_of({{1, "banner"}});
  // In game state 0 nothing comes out and the cursor stays put; state 3 lets the same call return
  // the banner.
  game::game_state.set(0);
  EXPECT_EQ(text_store_next_due(50), nullptr);
  EXPECT_EQ(text_store.play_cursor, 0u);
  game::game_state.set(3);
  EXPECT_STREQ(text_store_next_due(50), "banner");

  text_store_reset();
  std::free(text_store.entries);
  // A zeroed store has no entries array, and every call then returns null.
  text_store = TextStore{};  // as before the first game of the process
  EXPECT_EQ(text_store_next_due(50), nullptr);
  EXPECT_EQ(text_store_next_due_record(50), nullptr);
  EXPECT_EQ(text_store_browse(1, 1), nullptr);
  EXPECT_EQ(text_store_browse(0, 1), nullptr);
}

// Keys pressed in the chat box: 'U' Up, 'D' Down, 'S' the end of a browse (sync); a key is
// the first of a browse when it follows a sync.
std::vector<std::string> keys(const std::string& sequence) {
  std::vector<std::string> out;
  bool first = true;
  for (char key : sequence) {
    if (key == 'S') {
      text_store_sync_browse();
      first = true;
      continue;
    }
    // 'D' maps to direction 1 and any other key to 0; the first flag is set only for the key right
    // after a sync.
    out.push_back(or_none(text_store_browse(key == 'D' ? 1 : 0, first ? 1 : 0)));
    first = false;
  }
  return out;
}

TEST_F(Playback, BrowsingAReplayStartsAtThePlayPosition) {
  replay_of({{1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}, {5, "five"}});
  for (u32 frame = 1; frame <= 3; ++frame) text_store_next_due(frame);  // three lines were shown
  // After three lines the play cursor is 3. Up as the first key shows the last line shown,
  // "three"; Down as the first key shows the next one, "four".
  EXPECT_EQ(keys("SU"), (std::vector<std::string>{"three"}));
  EXPECT_EQ(keys("SD"), (std::vector<std::string>{"four"}));
  // Up stops at the first entry and keeps returning it; Down past the last entry returns null.
  EXPECT_EQ(keys("SUUUUU"), (std::vector<std::string>{"three", "two", "one", "one", "one"}));
  EXPECT_EQ(keys("SDDDD"), (std::vector<std::string>{"four", "five", "(none)", "(none)"}));
}

TEST_F(Playback, DownAsTheFirstKeyAtTheStartOfAReplayShowsTheFirstEntry) {
  replay_of({{1, "one"}, {2, "two"}});
  EXPECT_EQ(keys("SDD"), (std::vector<std::string>{"one", "two"}));
}

TEST_F(Playback, BrowsingALiveGameStartsAtTheNewestLine) {
  for (u32 i = 1; i <= 5; ++i) text_store_add(i * 10, ("line " + std::to_string(i)).c_str());
  // In a live game the first Up shows the newest line. Down from the newest line returns null, and
  // so does Down as the first key.
  EXPECT_EQ(keys("SUUDD"), (std::vector<std::string>{"line 5", "line 4", "line 5", "(none)"}));
  EXPECT_EQ(keys("SD"), (std::vector<std::string>{"(none)"}));
}

TEST_F(Playback, BrowsingSkipsFirstPersonRecordsExceptAtTheFirstEntry) {
  for (const char* text : {"^0|", "banner", "~1|1|1|1|", "~2|2|2|2|", "hi", "^3|", "~3|3|3|3|"})
    text_store_add(1, text);
  // With entries at indices 0 to 6, the first Up lands on "hi", skipping the two records behind
  // it, then "banner". The record at index 0 is still shown and repeats at the start.
  EXPECT_EQ(keys("SUUUU"), (std::vector<std::string>{"hi", "banner", "^0|", "^0|"}));
  EXPECT_EQ(keys("DDD"), (std::vector<std::string>{"banner", "hi", "(none)"}));
  // Once Down runs past the end, the browse cursor equals count.
  EXPECT_EQ(text_store.browse_cursor, text_store.count);
}

TEST_F(Playback, AnEmptyStoreGivesNothing) {
  match.is_replay = 1;
  EXPECT_EQ(keys("SUD"), (std::vector<std::string>{"(none)", "(none)"}));
}

}  // namespace
