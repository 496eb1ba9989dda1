/*
 * Tests writing the chat into a saved replay and reading it back. on_replay_saved runs the game's
 * save routine and then embeds the store into the file named in the game's replay name buffer.
 * rwt_embed appends, behind the game's bytes, sixteen bytes, the entries, a sixteen-byte check
 * block and a sixteen-byte footer, so the file grows by the entries' size plus 48. Further cases
 * cover refusals, a file held open by another reader, a disk that refuses writes and a replay
 * shorter than its header. Each is checked on the shown lines, the log and the file's bytes.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/game_map.h"
#include "core/plugin_state.h"
#include "replay/rwt_embed.h"
#include "replay/rwt_load.h"
#include "replay/rwt_record.h"
#include "replay/text_store.h"
#include "state/settings.h"
#include "tests/replay/replay_support.h"
#include "tests/support/fake_game.h"

namespace {

using rwt_test::entry;

struct Entry {
  u32 frame;
  std::string text;
  bool operator==(const Entry&) const = default;
};

std::vector<Entry> stored() {
  std::vector<Entry> out;
  for (u32 i = 0; i < text_store.count; ++i)
    out.push_back({text_entry_frame(text_store.entries[i]), text_entry_text(text_store.entries[i])});
  return out;
}

class Record : public rwt_test::ReplayTest {
 protected:
  // Writes the name without an extension; the log line below shows the ".rep" file that gets
  // embedded.
  void game_saves_as(const char* name) { std::strcpy(game::replay_name_buffer.chars(), name); }
  std::string path_of(const std::string& name) const { return std::string(game_directory) + "\\maps\\replays\\" + name; }
};

const std::vector<Entry> a_game = {
    {1, "Replay saved by Boxer with Velkor 1.0.0.0"},
    {1, "^2|"},
    {2, "~320|240|0|0|"},
    {3, "~321|241|0|0|"},
    {460, "Boxer: gl hf"},
    {460, "Yellow: gl"},
    {82799, "Boxer: gg"},
};

TEST_F(Record, ASavedReplayReadsBackWithTheSameEntriesAndTheGoodVerdict) {
  for (const Entry& e : a_game) text_store_add(e.frame, e.text.c_str());
  const std::string replay = rwt_test::fixture_replay();
  ASSERT_GT(replay.size(), 512u);
  write_replay("LastReplay.rep", replay);
  game_saves_as("LastReplay");

  // Returns 1 after a successful save, and the game's routine is called exactly once.
  EXPECT_EQ(on_replay_saved(), 1u);
  EXPECT_EQ(fake_game().calls_to("replay_saved_routine").size(), 1u);
  EXPECT_NE(log().find("Encapsulating text in replay replay : LastReplay.rep"), std::string::npos);

  std::string payload;
  for (const Entry& e : a_game) payload += entry(e.frame, e.text);
  const std::string written = read_replay("LastReplay.rep");
  // The entries take 46 + 8 + 18 + 18 + 17 + 15 + 14 = 136 bytes, and the section adds 48 more.
  ASSERT_EQ(written.size(), replay.size() + payload.size() + 48);
  EXPECT_EQ(written.substr(0, replay.size()), replay) << "the game's bytes stay as they were";
  // The entries start sixteen bytes past the game's bytes.
  EXPECT_EQ(written.substr(replay.size() + 16, payload.size()), payload);

  // Drains earlier lines, so only the load's summary is compared.
  shown();
  rwt_load(path_of("LastReplay.rep").c_str());
  EXPECT_EQ(stored(), a_game);
  EXPECT_EQ(text_store.play_cursor, 0u);
  EXPECT_EQ(shown(), (std::vector<std::string>{"Replay With Text detected, " + std::to_string(payload.size()) +
                                               " bytes read, \x07Integrity OK"}));
}

TEST_F(Record, AnUnsavedReplayGetsNothing) {
  text_store_add(1, "banner");
  write_replay("LastReplay.rep", "game bytes");
  game_saves_as("LastReplay");
  // A save routine returning 0 means nothing is embedded, and the file keeps the bytes written
  // above.
  fake_game().replay_saved_routine = [] { return 0u; };
  EXPECT_EQ(on_replay_saved(), 0u);
  EXPECT_EQ(read_replay("LastReplay.rep"), "game bytes");
  EXPECT_EQ(log().find("Encapsulating"), std::string::npos);
}

TEST_F(Record, AnEmptyStoreAppendsTheFortyEightByteSection) {
  write_replay("empty.rep", std::string(512, '\0'));
  rwt_embed("empty.rep");
  // The same 48 bytes that rwt_section_append writes for an empty payload in the section tests. An
  // empty store embeds them without showing a line.
  const std::string expected = std::string(512 + 16, '\0') +
                               std::string("\xFF\xFF\xFF\xFF\x20\x54\x57\x52\x57\x52\x00\x00\xD7\xF8\xD7\x00", 16) +
                               std::string("\x10\x00\x00\x00\x20\x54\x57\x52\x07\x00\x00\x00\x82\x19\x07\x28", 16);
  EXPECT_EQ(read_replay("empty.rep"), expected);
  EXPECT_TRUE(shown().empty());
}

TEST_F(Record, EmbedRefusalsAreReportedAndLeaveTheFileAlone) {
  struct Case {
    const char* what;
    u32 record, fp;
    const char* name;  // the argument
    bool exists;       // the replay is on disk
    std::vector<std::string> shown;
    std::string logged;
  };
  // With both settings off, the embed only logs. A null name, an empty name and a missing file
  // each show an error line. Where a file exists, it stays exactly as written.
  const std::vector<Case> cases = {
      {"both settings off", 0, 0, "off.rep", true, {}, "rwtrecord and fprecord disabled, saving as a normal replay"},
      {"no name", 1, 0, nullptr, false, {"\x06unable to determin replay path"}, "unable to determin replay path"},
      {"an empty name", 1, 1, "", false, {"\x06unable to determin replay path"}, "unable to determin replay path"},
      {"a replay that is not there", 1, 0, "missing.rep", false,
       {"\x06" "Cant open replay in write mode: \"" + path_of("missing.rep") + "\""}, "Cant open replay in write mode"},
  };
  const std::string game_bytes = rwt_test::replay_bytes(900, 5);
  text_store_add(1, "banner");
  for (const Case& c : cases) {
    rwtrecord = c.record;
    fprecord = c.fp;
    // Only cases marked exists write a file; the missing-file case relies on no earlier case
    // creating "missing.rep".
    if (c.exists) write_replay(c.name, game_bytes);
    rwt_embed(c.name);
    EXPECT_EQ(shown(), c.shown) << c.what;
    EXPECT_NE(log().find(c.logged), std::string::npos) << c.what;
    if (c.exists) {
      EXPECT_EQ(read_replay(c.name), game_bytes) << c.what << ": byte for byte unchanged";
    }
  }
}

TEST_F(Record, AReplayOpenElsewhereIsNotWrittenIntoAndIsFreeOnceClosed) {
  // A viewer or an upload still reading the file: no sharing means no section half-read. One
  // that holds it past the wait keeps it as the game wrote it.
  const std::string game_bytes = rwt_test::replay_bytes(900, 6);
  write_replay("held.rep", game_bytes);
  text_store_add(1, "banner");
  // This open read handle is what the embed has to wait for.
  std::FILE* reader = std::fopen(replay_file("held.rep").c_str(), "rb");
  ASSERT_NE(reader, nullptr);
  auto started = std::chrono::steady_clock::now();
  rwt_embed("held.rep");
  // Taking at least 1900 ms shows rwt_embed kept retrying before it gave up.
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1900)) << "tried again meanwhile";
  EXPECT_EQ(shown(), (std::vector<std::string>{"\x06" "Cant open replay in write mode: \"" + path_of("held.rep") + "\""}));
  EXPECT_EQ(read_replay("held.rep"), game_bytes);
  std::fclose(reader);

  // With the reader closed, the same call succeeds: 11 bytes for "banner" plus the 48.
  rwt_embed("held.rep");
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(read_replay("held.rep").size(), game_bytes.size() + 48 + 11);
}

TEST_F(Record, AReplayHeldAMomentGetsItsChatOnceItIsFree) {
  const std::string game_bytes = rwt_test::replay_bytes(900, 7);
  write_replay("synced.rep", game_bytes);
  text_store_add(1, "banner");
  std::FILE* reader = std::fopen(replay_file("synced.rep").c_str(), "rb");
  ASSERT_NE(reader, nullptr);
  // The reader is closed after 500 ms, so the embed has to still be retrying at that point to
  // succeed.
  std::thread releases([reader] {  // cloud sync reads the new file for half a second
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::fclose(reader);
  });
  rwt_embed("synced.rep");
  // Joined before the checks, so the closing thread has finished.
  releases.join();
  EXPECT_TRUE(shown().empty());
  EXPECT_EQ(read_replay("synced.rep").size(), game_bytes.size() + 48 + 11) << "the chat is in the replay";
}

TEST_F(Record, FirstPersonRecordingAloneStillEmbeds) {
  rwtrecord = 0;
  fprecord = 1;
  text_store_add(1, "^0|");
  write_replay("fp.rep", std::string(600, 'g'));
  rwt_embed("fp.rep");
  // With only fprecord on, the record entry is still embedded: three bytes of text plus five gives
  // 8, plus 48.
  EXPECT_EQ(read_replay("fp.rep").size(), 600u + 48 + 8);
}

TEST_F(Record, AWriteThatCannotReachTheDiskIsReportedWithTheName) {
  // Every write through this link fails because /dev/full reports a full device, so the error
  // comes after the file opened.
  ASSERT_EQ(::symlink("/dev/full", replay_file("full.rep").c_str()), 0);
  text_store_add(1, "banner");
  rwt_embed("full.rep");
  // The message names the file as it was passed, not its full path.
  EXPECT_EQ(shown(), (std::vector<std::string>{"\x06replay write error, possible data corruption: \"full.rep\""}));
}

TEST_F(Record, AReplayShorterThanItsHeaderIsReportedAndStillChecks) {
  text_store_add(1, "banner");
  text_store_add(5, "a longer line of chat");
  write_replay("short.rep", std::string(100, 's'));
  rwt_embed("short.rep");
  // The 100-byte file is reported as too short, yet the section is still appended: 11 + 26 bytes
  // of entries plus 48.
  EXPECT_EQ(shown(), (std::vector<std::string>{"\x06Read/Save error on replay"}));
  EXPECT_EQ(read_replay("short.rep").size(), 100u + 48 + 11 + 26);

  rwt_load(path_of("short.rep").c_str());
  auto lines = shown();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "\x06Read/Save error on replay");
  // Loading shows the same error first, and the check still gives the good verdict over the 37
  // bytes.
  EXPECT_EQ(lines[1], "Replay With Text detected, 37 bytes read, \x07Integrity OK");
}

}  // namespace
