/*
 * Tests rwt_load, which reads a replay file, finds the text section behind the game's bytes, fills
 * text_store with its entries and shows a summary line with an integrity verdict. The Load fixture
 * writes a replay into the game's replay folder, drains earlier shown lines, loads the file and
 * returns only the lines that load produced. with_text lays a file out as the recorder does. That
 * lets tamper_cases change single bytes and read which ones the check covers. Further cases feed
 * damaged, foreign or random sections and check that loading reports them and keeps every entry
 * inside the data read.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/plugin_state.h"
#include "replay/rwt_load.h"
#include "replay/text_store.h"
#include "state/settings.h"
#include "tests/replay/replay_support.h"

namespace {

using rwt_test::block_for;
using rwt_test::entry;
using rwt_test::footer;
using rwt_test::section;

const std::string good = "\x07Integrity OK";
const std::string bad = "\x06INTEGRITY ERROR ! dont trust this replay";
const std::string absent = "(No integrity data)";

// The last line rwt_load shows. The count is the section's data size, so a 107-byte payload gives
// "Replay With Text detected, 107 bytes read, " followed by the verdict.
std::string summary(std::size_t bytes, const std::string& verdict) {
  return "Replay With Text detected, " + std::to_string(bytes) + " bytes read, " + verdict;
}

std::vector<std::string> texts() {
  std::vector<std::string> out;
  // Copies each entry's text in store order, so comparing the result also checks the order.
  for (u32 i = 0; i < text_store.count; ++i) out.emplace_back(text_entry_text(text_store.entries[i]));
  return out;
}

class Load : public rwt_test::ReplayTest {
 protected:
  // Writes the replay and loads it; returns the lines shown.
  std::vector<std::string> load(const std::string& bytes) {
    write_replay("watched.rep", bytes);
    // Drains whatever earlier steps left, so the returned list holds only what this load showed.
    shown();
    rwt_load(path().c_str());
    return shown();
  }
  std::string path() const { return std::string(game_directory) + "\\maps\\replays\\watched.rep"; }
  // Changes one byte at a time of a replay with text and checks the verdict.
  void tamper_cases(const std::string& replay);
};

// A replay as the plugin writes it: the game's bytes, then the section with its check block.
std::string with_text(const std::string& replay, const std::string& payload) {
  // The check block is computed from both the game's bytes and the payload and follows the
  // payload, so the section's data is the payload plus the block.
  return replay + section(payload + block_for(replay, payload));
}

// Entries of 46, 8, 18, 17 and 18 bytes, since each takes its text length plus five. Together they
// give the 107 bytes tamper_cases relies on.
const std::string a_payload = entry(1, "Replay saved by Boxer with Velkor 1.0.0.0") + entry(1, "^1|") +
                              entry(2, "~10|20|30|40|") + entry(460, "Boxer: gl hf") + entry(900, "Yellow: ggwp!");

TEST_F(Load, ABannerOnlyReplayLoadsOneEntryWithTheGoodVerdict) {
  const std::string banner = "Replay saved by Boxer with Velkor 1.0.0.0";
  // One entry with 41 bytes of text plus five gives 46 bytes read, and both cursors start at the
  // first entry after a load.
  EXPECT_EQ(load(with_text(rwt_test::replay_bytes(2048, 1), entry(1, banner))),
            (std::vector<std::string>{summary(banner.size() + 5, good)}));
  EXPECT_EQ(texts(), (std::vector<std::string>{banner}));
  EXPECT_EQ(text_store.total_size, banner.size() + 5);
  EXPECT_EQ(text_store.play_cursor, 0u);
  EXPECT_EQ(text_store.browse_cursor, 0u);
  EXPECT_NE(log().find("Text data extracted from: \"" + path() + "\""), std::string::npos);
}

TEST_F(Load, WithPlayingOffTheSummaryIsFollowedByTheHint) {
  // With rwtplay off the entries are still stored; only the hint line is added after the summary.
  rwtplay = 0;
  EXPECT_EQ(load(with_text(rwt_test::replay_bytes(700, 2), a_payload)),
            (std::vector<std::string>{summary(a_payload.size(), good),
                                      "RWT replaying is disabled, type \"\\rwtplay on\" to see the text"}));
  EXPECT_EQ(text_store.count, 5u);
}

// The byte to change inside payload word `word`: one that is neither 0 nor 0xFF, so the
// entries keep their shape.
std::size_t byte_in_word(const std::string& payload, std::size_t word) {
  // Looks only at the four bytes of the word and stops at the payload's end for the last, partial
  // word.
  for (std::size_t i = 4 * word; i < 4 * word + 4 && i < payload.size(); ++i) {
    auto b = static_cast<u8>(payload[i]);
    // A nonzero byte below 0xFE becomes neither 0 nor 0xFF when raised by one. No NUL appears or
    // vanishes, so the entry boundaries stay where they were.
    if (b != 0 && b < 0xFE) return i;
  }
  // Reports the failure but still returns an offset, so the remaining cases run.
  ADD_FAILURE() << "no usable byte in word " << word;
  return 4 * word;
}

void Load::tamper_cases(const std::string& replay) {
  const std::string payload = a_payload;  // 107 bytes: 26 whole words, 3 after
  // The "last word" and "byte after the last word" cases assume three trailing bytes. A payload of
  // whole words would point them at other bytes.
  ASSERT_EQ(payload.size() % 4, 3u);
  const std::size_t words = payload.size() / 4;
  // with_text puts sixteen bytes between the game's bytes and the payload, so payload byte i sits
  // at replay.size() + 16 + i.
  const std::size_t start = replay.size() + 16;  // payload start in the file
  struct Case {
    std::string what;
    std::size_t offset;
    std::string verdict;
  };
  // The verdicts map the check's reach. Raising replay bytes 4 to 507 or payload words 1 to M−2
  // gives the bad verdict. Bytes 0–3 and 508–511, payload word 0, the last whole word, the
  // trailing bytes and stored word 3 (start + size + 13) leave it good.
  const std::vector<Case> cases = {
      {"untouched", std::string::npos, good},
      {"header byte 0", 0, good},
      {"header byte 3", 3, good},
      {"header byte 4", 4, bad},
      {"header byte 200", 200, bad},
      {"header byte 507", 507, bad},
      {"header byte 508", 508, good},
      {"header byte 511", 511, good},
      {"payload word 0", start + byte_in_word(payload, 0), good},
      {"payload word 1", start + byte_in_word(payload, 1), bad},
      {"payload word 9", start + byte_in_word(payload, 9), bad},
      {"payload word M-2", start + byte_in_word(payload, words - 2), bad},
      {"payload last word", start + byte_in_word(payload, words - 1), good},
      {"payload byte after the last word", start + payload.size() - 2, good},
      {"stored word 1", start + payload.size() + 5, bad},
      {"stored word 3", start + payload.size() + 13, good},
  };
  const std::string intact = with_text(replay, payload);
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, so exactly one byte differs from the intact file.
    std::string bytes = intact;
    // npos marks the untouched case; any other case raises one byte by one.
    if (c.offset != std::string::npos) bytes[c.offset] = static_cast<char>(bytes[c.offset] + 1);
    EXPECT_EQ(load(bytes), (std::vector<std::string>{summary(payload.size(), c.verdict)})) << c.what;
    // A bad verdict never stops loading: all five entries are stored in every case.
    EXPECT_EQ(text_store.count, 5u) << c.what << ": the text plays whatever the verdict";
  }
}

TEST_F(Load, TamperedBytesGiveTheBadVerdictWhereTheCheckReachesThem) {
  tamper_cases(rwt_test::replay_bytes(3000, 3));
}

TEST_F(Load, TamperedBytesOfARealReplay) {
  const std::string replay = rwt_test::fixture_replay();
  // The cases change header bytes up to 511 and the payload behind the game's bytes, so the
  // recording must be longer than that header.
  ASSERT_GT(replay.size(), 100000u);
  tamper_cases(replay);
}

TEST_F(Load, DamagedSectionsAreReportedNeverFollowed) {
  const std::string replay = rwt_test::replay_bytes(1000, 4);
  const std::string intact = with_text(replay, a_payload);
  // The section's data as with_text writes it; its size is what the summary reports when the final
  // NUL is missing.
  const std::string data = a_payload + block_for(replay, a_payload);
  std::string no_nul = intact;
  // The footer is the file's last sixteen bytes, so size − 17 is the last data byte. A nonzero
  // value there leaves the data without its final NUL.
  no_nul[no_nul.size() - 17] = '\x01';  // the top byte of the stored word 3
  const std::string cannot_detect = "Cant read or detect data in this replay: \"";
  struct Case {
    std::string what;
    std::string bytes;
    std::vector<std::string> shown;
    std::string logged;
    u32 entries;
  };
  // Where no usable section is found, nothing is shown and cannot_detect is logged. A section that
  // is found but does not end in NUL shows the invalid-end line, then the summary with the absent
  // verdict, and stores nothing. Foreign sections on either side are passed over. A lone 5-byte
  // entry stores nothing, while a 23-byte one stores one entry.
  const std::vector<Case> cases = {
      {"no section", replay, {}, cannot_detect, 0},
      {"truncated", intact.substr(0, intact.size() - 3), {}, cannot_detect, 0},
      {"a size larger than the file", replay + footer(0x7FFFFFF0), {}, cannot_detect, 0},
      {"a size of four gigabytes", footer(0xFFFFFFFF), {}, cannot_detect, 0},
      {"no final NUL",
       no_nul,
       {"\x06Invalid end of textdata in replay: \"" + path() + "\"", summary(data.size(), absent)},
       "Text data extracted from",
       0},
      {"size zero", replay + footer(0), {"\x06Invalid end of textdata in replay: \"" + path() + "\"", summary(0, absent)},
       "Text data extracted from", 0},
      {"a foreign section before it", replay + section("foreign data", 0x41424344) + section(data),
       {summary(a_payload.size(), good)}, "Text data extracted from", 5},
      {"a foreign section behind it", intact + section("foreign data", 0x41424344),
       {summary(a_payload.size(), good)}, "Text data extracted from", 5},
      {"entries without a check block", replay + section(a_payload), {summary(a_payload.size(), absent)},
       "Text data extracted from", 5},
      {"an empty store's section", with_text(replay, ""), {summary(0, good)}, "Text data extracted from", 0},
      {"one short entry", replay + section(entry(7, "")), {summary(5, absent)}, "Text data extracted from", 0},
      {"an entry that runs to the end of the data", replay + section(entry(5, "abc" + std::string(15, 'x'))),
       {summary(23, absent)}, "Text data extracted from", 1},
  };
  for (const Case& c : cases) {
    // load drains earlier lines first, so c.shown must list every line this case produces.
    EXPECT_EQ(load(c.bytes), c.shown) << c.what;
    EXPECT_NE(log().find(c.logged), std::string::npos) << c.what;
    EXPECT_EQ(text_store.count, c.entries) << c.what;
  }
}

TEST_F(Load, AReplayThatCannotBeOpened) {
  // The file is never written, so opening it to read fails and the store stays empty.
  rwt_load((std::string(game_directory) + "\\maps\\replays\\gone.rep").c_str());
  EXPECT_EQ(shown(), (std::vector<std::string>{"\x06" "Cant open replay in read mode: \"" + std::string(game_directory) +
                                               "\\maps\\replays\\gone.rep\""}));
  EXPECT_EQ(text_store.count, 0u);
}

// Arbitrary section data behind a valid footer: whatever it holds, every entry lies inside the
// data read and ends in its NUL (the sanitizers watch every read).
TEST_F(Load, RandomSectionDataNeverLeadsOutsideTheBuffer) {
  const std::string replay = rwt_test::replay_bytes(600, 5);
  for (u32 seed = 0; seed < 400; ++seed) {
    // Lengths run from 0 to 60 bytes; seed 0 gives empty data.
    std::string data = rwt_test::replay_bytes(seed % 61, seed);
    for (std::size_t i = 0; i < data.size(); ++i)
      if (data[i] != 0 && (static_cast<u8>(data[i]) % 5) == 0) data[i] = '\0';  // many short entries
    // Every third seed ends in NUL, so both terminated and unterminated ends are tried.
    if (seed % 3 == 0 && !data.empty()) data.back() = '\0';
    // For every seventh seed longer than 20 bytes, the four bytes where with_text's check block
    // would begin become 0xFF.
    if (seed % 7 == 0 && data.size() > 20) std::memset(&data[data.size() - 16], 0xFF, 4);
    std::vector<std::string> lines = load(replay + section(data));
    ASSERT_FALSE(lines.empty()) << seed;
    // Whatever the data holds, the last line shown is a summary.
    EXPECT_EQ(lines.back().rfind("Replay With Text detected, ", 0), 0u) << seed;
    std::size_t total = 0;
    // If the entry sizes sum to no more than the data size, no entry was placed past the buffer's
    // end.
    for (u32 i = 0; i < text_store.count; ++i) total += text_entry_size(text_store.entries[i]);
    EXPECT_LE(total, data.size()) << seed;
  }
}

}  // namespace
