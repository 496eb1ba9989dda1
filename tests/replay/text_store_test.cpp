#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "replay/export_format.h"
#include "replay/text_store.h"
#include "tests/replay/replay_support.h"

namespace {

using rwt_test::entry;

std::vector<std::string> texts() {
  std::vector<std::string> out;
  for (u32 i = 0; i < text_store.count; ++i) out.emplace_back(text_entry_text(text_store.entries[i]));
  return out;
}

std::string serialized() {
  std::string bytes(text_store_payload_size(), '\0');
  u32 n = text_store_serialize(reinterpret_cast<u8*>(bytes.data()), static_cast<u32>(bytes.size()));
  return bytes.substr(0, n);
}

class Store : public ::testing::Test {
 protected:
  void SetUp() override { text_store_reset(); }
  void TearDown() override { text_store_reset(); }
};

TEST_F(Store, AddsInOrderAndIgnoresEmptyTextAndFrameZero) {
  const std::string banner = "Replay saved by Boxer with Velkor 1.0.0.0";
  text_store_add(1, banner.c_str());
  text_store_add(0, "before the first frame");
  text_store_add(5, nullptr);
  text_store_add(5, "");
  text_store_add(40, "gg");
  EXPECT_EQ(text_store_count(), 2u);
  EXPECT_EQ(texts(), (std::vector<std::string>{banner, "gg"}));
  EXPECT_EQ(text_entry_frame(text_store.entries[1]), 40u);
  EXPECT_EQ(text_store.total_size, 5 + banner.size() + 5 + 2);
  EXPECT_EQ(text_store.play_cursor, 2u) << "in a live game the play position is the end";
  EXPECT_EQ(text_store_payload_size(), text_store.total_size);
}

TEST_F(Store, SerializesFrameTextAndNulWithoutPadding) {
  text_store_add(1, "ab");
  text_store_add(300, "c");
  const std::string expected("\x01\x00\x00\x00" "ab\x00" "\x2C\x01\x00\x00" "c\x00", 13);
  EXPECT_EQ(serialized(), expected);

  std::string small(9, '\0');
  EXPECT_EQ(text_store_serialize(reinterpret_cast<u8*>(small.data()), 9), 7u) << "only whole entries that fit";
}

TEST_F(Store, AnHourOfRecordsKeepsEveryEntry) {
  constexpr u32 frames = 82800;
  for (u32 f = 1; f <= frames; ++f) text_store_add(f, ("~" + std::to_string(f) + "|").c_str());
  ASSERT_EQ(text_store_count(), frames);
  EXPECT_GE(text_store.capacity, frames);
  EXPECT_EQ(text_store.capacity % 8, 0u);
  for (u32 f : {1u, 8u, 9u, 41400u, frames}) {
    EXPECT_EQ(text_entry_frame(text_store.entries[f - 1]), f);
    EXPECT_EQ(text_entry_text(text_store.entries[f - 1]), "~" + std::to_string(f) + "|");
  }
}

TEST_F(Store, ResetEmptiesTheStoreAndCursors) {
  text_store_add(3, "one");
  text_store_add(4, "two");
  text_store.browse_cursor = 1;
  text_store_reset();
  EXPECT_EQ(text_store.count, 0u);
  EXPECT_EQ(text_store.total_size, 0u);
  EXPECT_EQ(text_store.play_cursor, 0u);
  EXPECT_EQ(text_store.browse_cursor, 0u);
  EXPECT_EQ(text_store.capacity, 8u);
  EXPECT_NE(text_store.entries, nullptr);
}

TEST_F(Store, AnAddBehindThePlayPositionLosesNoEntry) {
  text_store_add(10, "a");
  text_store_add(20, "b");
  text_store_add(30, "c");
  text_store.play_cursor = 1;  // as while a replay is read
  text_store_add(15, "new");
  EXPECT_EQ(texts(), (std::vector<std::string>{"a", "new", "b", "c"}));
  EXPECT_EQ(text_store.play_cursor, 2u);
  EXPECT_EQ(serialized(), entry(10, "a") + entry(15, "new") + entry(20, "b") + entry(30, "c"));
}

TEST_F(Store, FirstPersonRecordsAreTellTaleByTheirFirstCharacter) {
  for (const char* text : {"~1|2|3|4|", "^2|", "hello", "a~"}) text_store_add(1, text);
  std::vector<bool> kinds;
  for (u32 i = 0; i < text_store.count; ++i) kinds.push_back(text_entry_is_first_person(text_store.entries[i]));
  EXPECT_EQ(kinds, (std::vector<bool>{true, true, false, false}));
}

TEST(ExportFormat, ClockTimeAtTwentyThreeFramesASecond) {
  struct Case {
    u32 frame;
    const char* time;
  };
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
  EXPECT_EQ(text_export_line(line, 2300, "gg"), 13u);
  EXPECT_STREQ(line, "00:01:40 gg\r\n");

  const std::string long_text(2000, 'x');
  u32 length = text_export_line(line, 1, long_text.c_str());
  EXPECT_EQ(length, 9u + 1011u + 2u);
  EXPECT_EQ(std::string(line), "00:00:00 " + std::string(1011, 'x') + "\r\n");
}

}  // namespace
