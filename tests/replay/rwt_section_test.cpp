/*
 * Tests the low-level section code: write_all; rwt_section_append, which writes a section behind a
 * file's bytes; and rwt_section_load, which walks footers back from the file's end to find the
 * plugin's section and report where it lies. It also tests rwt_section_find, which wraps the
 * search for the plugin and records the data size in text_store. section(data, tag, version) and
 * footer(size, tag) build the layouts, and a different tag makes a section foreign.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "replay/rwt_section.h"
#include "replay/text_store.h"
#include "tests/replay/replay_support.h"
#include "tests/support/temp_dir.h"

namespace {

using rwt_test::entry;
using rwt_test::footer;
using rwt_test::le32;
using rwt_test::section;

class Section : public ::testing::Test {
 protected:
  // Reset on both sides, so the total_size that find sets does not leak into other tests.
  void SetUp() override { text_store_reset(); }
  void TearDown() override { text_store_reset(); }

  std::FILE* open(const std::string& bytes, const char* mode = "rb") {
    dir.write("replay.rep", bytes);
    // Each call rewrites replay.rep, so every case starts from its own bytes.
    return std::fopen(dir.file("replay.rep").c_str(), mode);
  }

  TempDir dir;
};

TEST_F(Section, WriteAllReportsWhetherEveryByteWasWritten) {
  std::FILE* file = open("", "wb");
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(write_all(file, "abcd", 4));
  // A zero-length write counts as complete.
  EXPECT_TRUE(write_all(file, "", 0));
  std::fclose(file);
  EXPECT_EQ(dir.read("replay.rep"), "abcd");

  file = open("abcd", "rb");  // a stream that cannot write
  // A stream opened only for reading must give false.
  EXPECT_FALSE(write_all(file, "xy", 2));
  std::fclose(file);
}

TEST_F(Section, AnEmptyPayloadAppendsFortyEightBytes) {
  const std::string replay(512, '\0');
  std::FILE* file = open(replay, "r+b");
  ASSERT_NE(file, nullptr);
  // The block's four words are given directly; the test checks the bytes written, not how the
  // words were computed.
  IntegrityBlock block{{0xFFFFFFFF, 0x52575420, 0x5257, 0x00D7F8D7}};
  ASSERT_TRUE(rwt_section_append(file, nullptr, 0, block));
  std::fclose(file);
  // Sixteen zero bytes, then the block, then the footer, all behind the untouched 512 replay
  // bytes.
  const std::string expected = std::string(16, '\0') +
                               std::string("\xFF\xFF\xFF\xFF\x20\x54\x57\x52\x57\x52\x00\x00\xD7\xF8\xD7\x00", 16) +
                               std::string("\x10\x00\x00\x00\x20\x54\x57\x52\x07\x00\x00\x00\x82\x19\x07\x28", 16);
  EXPECT_EQ(dir.read("replay.rep"), replay + expected);
}

TEST_F(Section, AppendOnAStreamThatCannotWriteFails) {
  std::FILE* file = open(std::string(600, 'r'), "rb");
  // Fails on a read-only stream, whatever the block holds.
  EXPECT_FALSE(rwt_section_append(file, reinterpret_cast<const u8*>("x"), 1, IntegrityBlock{}));
  std::fclose(file);
}

struct FindCase {
  const char* name;
  std::string file;
  RwtFind status;
  std::string data;     // what a found section yields
  // Zero when ours is the last section; otherwise the total size of the foreign sections after it.
  u64 footer_end_back;  // bytes between the section's footer and the file's end
};

std::vector<FindCase> find_cases() {
  const std::string replay = rwt_test::replay_bytes(700, 1);
  // The data ends in sixteen 0x11 bytes where a check block would be; the load returns them
  // unchanged.
  const std::string data = entry(1, "hello") + entry(30, "gg") + std::string(16, '\x11');
  const std::string ours = section(data);
  const std::string foreign = section(std::string(40, 'F'), 0x41424344);
  // Tag 0x52575420 with version 0x10000 is treated as a foreign section, while version 0xFFFF is
  // still ours.
  const std::string future = section(std::string(8, 'V'), 0x52575420, 0x10000);
  // A foreign footer leads the walk on to the footer before its section. A foreign size pointing
  // before the start, or reaching exactly the start, ends the walk with none. too_large comes only
  // from a footer of ours. A file cut by one byte, or shorter than sixteen bytes, gives none.
  return {
      {"no section", replay, RwtFind::none, "", 0},
      {"ours last", replay + ours, RwtFind::found, data, 0},
      {"ours at the very start", ours, RwtFind::found, data, 0},
      {"footer only, data to the start", data + footer(static_cast<u32>(data.size())), RwtFind::found, data, 0},
      {"a foreign section behind ours", replay + ours + foreign, RwtFind::found, data, foreign.size()},
      {"two foreign sections behind ours", replay + ours + foreign + future, RwtFind::found, data,
       foreign.size() + future.size()},
      {"a foreign section before ours", replay + foreign + ours, RwtFind::found, data, 0},
      {"only a foreign section", replay + foreign, RwtFind::none, "", 0},
      {"a foreign footer with a size past the start", replay + footer(0xFFFFFFF0, 0x41424344), RwtFind::none, "", 0},
      {"a foreign footer that reaches exactly the start", std::string(16, 'z') + footer(0, 0x41424344), RwtFind::none,
       "", 0},
      {"a size larger than the file", replay + footer(0xFFFFFFF0), RwtFind::too_large, "", 0},
      {"a size one byte too large", footer(1), RwtFind::too_large, "", 0},
      {"size zero", replay + footer(0), RwtFind::found, "", 0},
      {"truncated by one byte", (replay + ours).substr(0, replay.size() + ours.size() - 1), RwtFind::none, "", 0},
      {"fifteen bytes", std::string(15, '\x82'), RwtFind::none, "", 0},
      {"empty file", "", RwtFind::none, "", 0},
      {"version 0xFFFF is still ours", replay + section(data, 0x52575420, 0xFFFF), RwtFind::found, data, 0},
  };
}

TEST_F(Section, FindWalksBackFromTheEnd) {
  for (const FindCase& c : find_cases()) {
    std::FILE* file = open(c.file);
    ASSERT_NE(file, nullptr);
    RwtSectionPlace place;
    RwtFind status;
    u8* data = rwt_section_load(file, &place, &status);
    std::fclose(file);
    EXPECT_EQ(status, c.status) << c.name;
    if (status == RwtFind::found) {
      // The data is compared over place.size bytes, the size the footer holds.
      EXPECT_EQ(std::string(reinterpret_cast<char*>(data), place.size), c.data) << c.name;
      EXPECT_EQ(place.file_size - place.footer_end, c.footer_end_back) << c.name;
      // The footer takes the sixteen bytes right after the data.
      EXPECT_EQ(place.footer_end - place.data_offset, place.size + 16u) << c.name;
    } else {
      // Any status but found returns null, and freeing null below does nothing.
      EXPECT_EQ(data, nullptr) << c.name;
    }
    std::free(data);
  }
}

TEST_F(Section, FindForThePluginSetsTheStoreSizeAndVersion) {
  const std::string data = entry(9, "text") + std::string(16, '\x22');
  std::FILE* file = open(rwt_test::replay_bytes(600, 2) + section(data));
  u32 version = 0;
  u8* found = rwt_section_find(file, &version);
  std::fclose(file);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(found), data.size()), data);
  EXPECT_EQ(text_store.total_size, data.size());
  // A section built with section()'s defaults reads back as version 7.
  EXPECT_EQ(version, 7u);
  std::free(found);

  file = open(rwt_test::replay_bytes(600, 2));
  text_store.total_size = 77;
  EXPECT_EQ(rwt_section_find(file, &version), nullptr);
  // A failed search leaves total_size and the returned data alone.
  EXPECT_EQ(text_store.total_size, 77u) << "nothing found, nothing changed";
  std::fclose(file);
}

}  // namespace
