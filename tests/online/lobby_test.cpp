// Plugin-user detection in the pre-game lobby: the scan over the game's player table, the
// verification threads against the ladder peer on loopback, the namespoof check, the hooks
// that reset and free the lobby's records, and the colours stripped at game start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/game_access.h"
#include "core/game_map.h"
#include "core/game_window.h"
#include "online/ladder_switch.h"
#include "online/launcher_thread.h"
#include "online/lobby.h"
#include "online/wgt_session.h"
#include "platform/standin/stand_in.h"
#include "tests/online/online_fixture.h"
#include "tests/support/fake_game.h"

namespace {

using Lines = std::vector<std::string>;

// The expected announcement for Bob when the ladder answers 1203: the cases below fit the last two
// digits giving the 1v1 rank and the two before them giving the 2v2 rank, so 1203 gives index 3
// (C3) and index 12 (B1).
const char* const velkor_bob = "Velkor detected for player \"Bob\" (WGTour rank: 1v1 -> C3, 2v2 -> B1)";

// The warning for a coloured name that has no verified record.
std::string namespoof(const std::string& name) {
  return "CHECK ERROR: player \"" + name + "\" have a colored name but does not use the launcher (maybe namespoof)";
}

TEST(LobbyRanks, InformationWordsGiveTheLineAndTheColour) {
  struct Case {
    i32 info;
    const char* line;
    u8 colour;
  };
  const Case cases[] = {
      {1203, "Velkor detected for player \"Bob\" (WGTour rank: 1v1 -> C3, 2v2 -> B1)", 7},
      {14, "Velkor detected for player \"Bob\" (WGTour rank: 1v1 -> A, 2v2 -> C6)", 7},
      {599, "Velkor detected for player \"Bob\" (WGTour rank: 1v1 -> unknown, 2v2 -> C1)", 7},
      {1, "Velkor detected for player \"Bob\"", 6},
      {2, "Velkor detected for player \"Bob\" (WGTour rank: 1v1 -> C4, 2v2 -> C6)", 7},
      {1500, "Velkor detected for player \"Bob\" (WGTour rank: 1v1 -> C6, 2v2 -> unknown)", 7},
      {101407, "Velkor detected for player \"Bob\" (WGTour rank: 1v1 -> B6, 2v2 -> A)", 7},
  };
  // Colour 7 goes with a line that carries ranks; info 1 gives the bare line and colour 6, while
  // info 2 still gets ranks (C4 and C6).
  for (const Case& c : cases) {
    char line[256];
    EXPECT_EQ(lobby_detection_message("Bob", c.info, line, sizeof line), c.colour) << c.info;
    EXPECT_STREQ(line, c.line) << c.info;
  }
  // Fifteen names in index order, from C6 at 0 to A at 14; anything outside 0 to 14, such as -1 or
  // 99, reads "unknown".
  const char* const names[] = {"C6", "C5", "C4", "C3", "C2", "C1", "C0", "B6", "B5", "B4", "B3", "B2", "B1", "B0", "A"};
  for (i32 index = 0; index < 15; ++index) EXPECT_STREQ(rank_name(index), names[index]);
  for (i32 index : {-1, 15, 99}) EXPECT_STREQ(rank_name(index), "unknown") << index;
}

TEST(LobbyNames, ControlCharactersGoAndColourBytesComeInFront) {
  struct Strip {
    const char* text;
    const char* stripped;
  };
  // Control bytes go wherever they stand, leading or inside the name, while 0x7F and 0xE9 stay.
  const Strip strips[] = {{"\x07" "Bob", "Bob"},        {"\x07\x07" "Bob", "Bob"}, {"B\x01o\x1F" "b", "Bob"},
                          {"Bob", "Bob"},               {"", ""},                  {"\x06", ""},
                          {"Bob\x7F\xE9", "Bob\x7F\xE9"}};
  for (const Strip& s : strips) {
    char text[29] = {};
    std::strcpy(text, s.text);
    strip_control_chars(text, sizeof text);
    EXPECT_STREQ(text, s.stripped) << s.text;
  }
  // With no terminator in its 4 bytes, the text moves down one place and the freed last byte
  // becomes the terminator.
  char unterminated[4] = {'\x07', 'a', 'b', 'c'};  // stays within its size
  strip_control_chars(unterminated, sizeof unterminated);
  EXPECT_EQ(std::string(unterminated, 4), std::string("abc\0", 4));

  char name[29] = "Bob";
  name_add_color(name, sizeof name, 7);
  EXPECT_STREQ(name, "\x07" "Bob");
  // A full 8-byte buffer loses its last character to make room for the colour byte: "1234567"
  // becomes 0x06 then "123456".
  char full[8] = "1234567";
  name_add_color(full, sizeof full, 6);
  EXPECT_STREQ(full, "\x06" "123456");
}

class Lobby : public OnlineTest {
 protected:
  void SetUp() override {
    OnlineTest::SetUp();
    // The lobby's lock is set up once for the whole test process, then shared by every later test.
    static bool lock_created = false;
    if (!lock_created) {
      lobby_lock_init();
      lock_created = true;
    }
    // Each test starts with the records cleared by the reset hook and with the lobby shown.
    lobby_reset_hook();
    show_lobby(true);
  }
  void TearDown() override {
    show_lobby(false);
    // Verification threads must all have ended, so a late answer cannot write into the next test's
    // tables.
    EXPECT_TRUE(threads_end());
    game_window = nullptr;
    OnlineTest::TearDown();
  }

  // Logged in to the ladder peer, which knows the players given.
  PeerProcess& ladder(std::vector<std::string> args) {
    // Starts the ladder peer with the given players, then connects and logs in; tests that expect
    // requests call this first.
    peer = std::make_unique<PeerProcess>("ladder_peer.py", args);
    EXPECT_TRUE(peer->ready());
    use_ladder(*peer);
    EXPECT_TRUE(wgt_connect());
    EXPECT_EQ(wgt_login(), 1);
    return *peer;
  }
  // The lobby counts as shown only with game state 0, gate a at 0 and gate b at 1.
  static void show_lobby(bool shown) {
    game::game_state.set(0);
    game::lobby_gate_a.set(0);
    game::lobby_gate_b.set(shown ? 1 : 0);
  }
  // Names in the replay player table, the one the scan reads and colours.
  static char* name(u32 slot) {
    return game_chars(game::replay_player_table.entry(slot) + game::player_record::name);
  }
  // Names in the game player table, which only lobby_names_strip touches here.
  static char* game_name(u32 slot) {
    return game_chars(game::game_player_table.entry(slot) + game::player_record::name);
  }
  static char* label(u32 index) { return game_chars(game::lobby_slot_labels.entry(index)); }
  static void put(char* field, const std::string& text) { std::strcpy(field, text.c_str()); }
  // Polls up to 1000 times at 10 ms, so about 10 seconds, for the running count to reach zero.
  static bool threads_end() {
    for (int i = 0; i < 1000 && lobby_verifications_running() != 0; ++i) plat::sleep_ms(10);
    return lobby_verifications_running() == 0;
  }
  static Lines lobby_lines() {
    Lines lines;
    for (const GameCall& call : fake_game().calls_to("lobby_print")) lines.push_back(call.text);
    return lines;
  }
  static const LobbyUser* user(const std::string& name) {
    for (const LobbyUser& u : lobby_users)
      if (u.name == name) return &u;
    return nullptr;
  }
  // One peer line starting with "request" per name the plugin asked about.
  Lines requests() {
    Lines found;
    for (const std::string& line : peer->lines())
      if (line.rfind("request", 0) == 0) found.push_back(line);
    return found;
  }

  std::unique_ptr<PeerProcess> peer;
};

// Four names give four requests; Bob (1203) gets colour 7, Dan (1) colour 6, and Carol, unknown to
// the ladder, is recorded with info 0.
TEST_F(Lobby, VerifiedPlayersAreAnnouncedAndColouredOthersStayPlain) {
  PeerProcess& p = ladder({"--player", "Bob=1203", "--player", "Dan=1"});
  put(name(0), "Alice");
  put(name(1), "Bob");
  put(name(2), "Carol");
  put(name(5), "Dan");
  put(label(0), "Alice");
  put(label(3), "Bob");
  put(label(4), "Carol");
  put(label(11), "Bob");  // every label showing the name
  plat::WindowHandle window = stand_in::create_window("SWarClass", nullptr);
  game_window = window;

  lobby_scan_hook();
  EXPECT_EQ(fake_game().calls_to("lobby_update_routine").size(), 1u) << "the game's routine runs first";
  ASSERT_TRUE(threads_end());
  Lines lines = lobby_lines();
  // Threads answer in any order, so the lines are sorted first.
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (Lines{velkor_bob, "Velkor detected for player \"Dan\""}));
  EXPECT_STREQ(name(1), "\x07" "Bob");
  EXPECT_STREQ(label(3), "\x07" "Bob");
  EXPECT_STREQ(label(11), "\x07" "Bob");
  EXPECT_STREQ(name(5), "\x06" "Dan");
  // A first byte of 'A' or above means no colour byte was put in front.
  for (char* plain : {name(0), name(2), label(0), label(4)}) EXPECT_GE(plain[0], 'A') << plain;
  ASSERT_NE(user("Bob"), nullptr);
  EXPECT_EQ(user("Bob")->info, 1203);
  ASSERT_NE(user("Carol"), nullptr);
  EXPECT_EQ(user("Carol")->info, 0);
  EXPECT_EQ(requests().size(), 4u);
  EXPECT_TRUE(p.wait_for("request Carol"));
  EXPECT_EQ(stand_in::invalidate_count(window), 2u) << "one repaint per verified player";

  // The next scans: no more requests, no warning for the plugin's own colours, no second byte.
  fake_game().clear_calls();
  // Recorded names are not asked again, and a colour byte the plugin put in front draws no warning
  // and no second byte.
  lobby_scan();
  lobby_scan();
  EXPECT_EQ(lobby_verifications_running(), 0u);
  EXPECT_TRUE(lobby_lines().empty());
  EXPECT_STREQ(name(1), "\x07" "Bob");
  EXPECT_EQ(requests().size(), 4u);

  // The game rewrote its table: the next scan colours again from the record.
  put(name(1), "Bob");
  // The record still holds Bob as verified, so the bare name is coloured again without a new
  // announcement.
  lobby_scan();
  EXPECT_STREQ(name(1), "\x07" "Bob");
  EXPECT_TRUE(lobby_lines().empty());
  stand_in::destroy_window(window);
}

TEST_F(Lobby, AColouredNameNobodyVerifiedLosesItsColourWithAWarning) {
  PeerProcess& p = ladder({"--player", "Bob=1203"});
  put(name(3), "\x07" "Eve");
  put(name(4), "\x03\x03" "Mallory");
  // Both "\x03\x03" bytes go, and neither name is recorded or asked in this scan.
  lobby_scan();
  EXPECT_EQ(lobby_lines(), (Lines{namespoof("Eve"), namespoof("Mallory")}));
  EXPECT_STREQ(name(3), "Eve");
  EXPECT_STREQ(name(4), "Mallory");
  EXPECT_EQ(lobby_verifications_running(), 0u) << "no request in the scan that found the colour";

  // Colouring a verified name's copy: a player named like a verified user is a spoof too,
  // unless the record of the name without its first byte is a verified one.
  lobby_scan();  // now Eve and Mallory are recorded and asked
  // The second scan records the now plain names and starts their requests.
  ASSERT_TRUE(threads_end());
  EXPECT_TRUE(p.wait_for("request Eve"));
  fake_game().clear_calls();
  put(name(3), "\x07" "Eve");  // Eve's answer was 0
  lobby_scan();
  EXPECT_EQ(lobby_lines(), (Lines{namespoof("Eve")}));
}

// A quiet session records names with info 0, asks nothing and colours nothing.
TEST_F(Lobby, QuietRealmRecordsNamesWithoutAsking) {
  ladder({"--player", "Bob=1203"});
  wgt_session.quiet = 1;
  put(name(1), "Bob");
  put(name(2), "Carol");
  lobby_scan();
  lobby_scan();
  EXPECT_EQ(lobby_verifications_running(), 0u);
  EXPECT_FALSE(lobby_name_pending("Bob"));
  ASSERT_NE(user("Bob"), nullptr);
  EXPECT_EQ(user("Bob")->info, 0);
  ASSERT_NE(user("Carol"), nullptr);
  EXPECT_STREQ(name(1), "Bob");
  EXPECT_TRUE(requests().empty());
  wgt_session.quiet = 0;
}

TEST_F(Lobby, OutsideTheLobbyTheScanOnlySaysSo) {
  show_lobby(false);
  game::lobby_gate_b.set(1);
  game::game_state.set(3);  // a game runs
  put(name(1), "\x07" "Bob");
  lobby_scan();
  EXPECT_STREQ(name(1), "\x07" "Bob");
  EXPECT_TRUE(lobby_lines().empty());
  EXPECT_EQ(user("Bob"), nullptr);
  // The scan only logs this line: coloured names stay and nothing is recorded.
  EXPECT_EQ(log_lines(), (Lines{"Not in lobby!"}));
}

TEST_F(Lobby, TheGameThreadNeverWaitsOnTheLadder) {
  // With --hold-requests the peer keeps each answer until it gets "release".
  PeerProcess& p = ladder({"--player", "Bob=1203", "--hold-requests"});
  put(name(1), "Bob");
  put(name(2), "Carol");
  put(label(1), "Bob");
  lobby_scan();
  // Bob's and Carol's threads race for the ladder's lock: the ladder holds the answer of the
  // first, the other waits for the lock. The game's thread scans, frees a slot and strips
  // names all the same.
  ASSERT_TRUE(p.wait_for(" held"));
  EXPECT_TRUE(lobby_name_pending("Bob"));
  // Five scans while both requests hang return at once and start no further request.
  for (int i = 0; i < 5; ++i) lobby_scan();
  // The slot leaving strips Carol's colour and frees her record even though her thread still runs;
  // her later answer then changes nothing.
  put(name(2), "\x04" "Carol");
  lobby_slot_left_hook(2);
  EXPECT_STREQ(name(2), "Carol");
  EXPECT_EQ(user("Carol"), nullptr) << "the slot's name left the records";
  lobby_names_strip();
  EXPECT_EQ(lobby_verifications_running(), 2u);
  EXPECT_TRUE(lobby_lines().empty());

  // One release per held request: Bob's first, then the one that waited for the lock.
  ASSERT_TRUE(p.command("release"));
  ASSERT_TRUE(p.wait_for(" held"));
  ASSERT_TRUE(p.command("release"));
  ASSERT_TRUE(threads_end());
  EXPECT_EQ(lobby_lines(), (Lines{velkor_bob}));
  EXPECT_STREQ(name(1), "\x07" "Bob");
  EXPECT_STREQ(label(1), "\x07" "Bob");
  EXPECT_FALSE(lobby_name_pending("Bob"));
  EXPECT_FALSE(lobby_name_pending("Carol"));
}

TEST_F(Lobby, AnAnswerAfterTheLobbyClosedOrTheTableWasResetChangesNothing) {
  PeerProcess& p = ladder({"--player", "Bob=1203", "--player", "Carol=14", "--hold-requests"});
  put(name(1), "Bob");
  lobby_scan();
  ASSERT_TRUE(p.wait_for("request Bob held"));
  // The lobby closes before the answer arrives, so Bob gets no line and no colour.
  show_lobby(false);
  ASSERT_TRUE(p.command("release"));
  ASSERT_TRUE(threads_end());
  EXPECT_TRUE(lobby_lines().empty());
  EXPECT_STREQ(name(1), "Bob");
  EXPECT_FALSE(lobby_name_pending("Bob")) << "no thread runs for it any more";

  show_lobby(true);
  lobby_reset_hook();
  // Slot 1 is emptied so that only Carol is asked after the reset.
  put(name(1), "");
  put(name(2), "Carol");
  lobby_scan();
  ASSERT_TRUE(p.wait_for("request Carol held"));
  lobby_reset_hook();  // the game's table was reset meanwhile: the record is gone
  EXPECT_FALSE(lobby_name_pending("Carol"));
  ASSERT_TRUE(p.command("release"));
  ASSERT_TRUE(threads_end());
  EXPECT_TRUE(lobby_lines().empty());
  EXPECT_STREQ(name(2), "Carol");
  // Info -1 marks a free record; Carol's late answer wrote into none of them.
  for (const LobbyUser& u : lobby_users) EXPECT_EQ(u.info, -1);
}

TEST_F(Lobby, AFailedRequestLeavesThePlayerUnmarkedAndUnasked) {
  // The peer closes the connection instead of answering a request.
  PeerProcess& p = ladder({"--player", "Bob=1203", "--request-fault", "close"});
  put(name(1), "Bob");
  lobby_scan();
  ASSERT_TRUE(threads_end());
  EXPECT_TRUE(p.wait_for("connection"));
  // A failed request leaves the record at 0, and the next scan does not ask again.
  lobby_scan();
  EXPECT_EQ(lobby_verifications_running(), 0u);
  EXPECT_TRUE(lobby_lines().empty());
  EXPECT_STREQ(name(1), "Bob");
  ASSERT_NE(user("Bob"), nullptr);
  EXPECT_EQ(user("Bob")->info, 0);
}

TEST_F(Lobby, ResetAndSlotLeftFreeRecordsAndTheGameStartStripsBothTables) {
  ladder({"--player", "Bob=1203", "--player", "Carol=1"});
  put(name(1), "Bob");
  put(name(2), "Carol");
  lobby_scan();
  ASSERT_TRUE(threads_end());
  EXPECT_STREQ(name(1), "\x07" "Bob");
  EXPECT_STREQ(name(2), "\x06" "Carol");

  // The slot leaving frees Bob's record and strips his colour, while Carol's record stays.
  lobby_slot_left_hook(1);
  EXPECT_STREQ(name(1), "Bob");
  EXPECT_EQ(user("Bob"), nullptr);
  EXPECT_NE(user("Carol"), nullptr);
  // Only slots 0 to 7 exist, so 8 and 0xFF change nothing.
  lobby_slot_left_hook(8);  // not a slot: nothing
  lobby_slot_left_hook(0xFF);
  EXPECT_NE(user("Carol"), nullptr);

  put(game_name(2), "\x06" "Carol");
  put(game_name(6), "\x01\x02" "Zed");
  // Stripping at game start clears control bytes in both tables, including the two in front of
  // Zed.
  lobby_names_strip();
  EXPECT_STREQ(name(2), "Carol");
  EXPECT_STREQ(game_name(2), "Carol");
  EXPECT_STREQ(game_name(6), "Zed");

  // The reset returns every record to info -1 with an empty name.
  lobby_reset_hook();
  for (const LobbyUser& u : lobby_users) {
    EXPECT_EQ(u.info, -1);
    EXPECT_STREQ(u.name, "");
  }
}

TEST_F(Lobby, TheTableKeepsEightNamesCutTo31Characters) {
  ladder({});
  wgt_session.quiet = 1;
  const std::string long_name(28, 'L');
  // A 28-character name still fits the 29-byte field and is recorded whole.
  put(name(0), long_name);
  for (u32 slot = 1; slot < 8; ++slot) put(name(slot), "P" + std::to_string(slot));
  lobby_scan();
  EXPECT_NE(user(long_name), nullptr);
  for (u32 slot = 1; slot < 8; ++slot) put(name(slot), "Q" + std::to_string(slot));
  // The eight records still hold the first eight names, so no room is left for the Q names.
  lobby_scan();  // the table is full: the new names are not recorded
  EXPECT_EQ(user("Q1"), nullptr);
  EXPECT_EQ(lobby_verifications_running(), 0u);
  wgt_session.quiet = 0;
  // With quiet off, the Q names are shown but unrecorded, so still no request starts.
  lobby_scan();
  EXPECT_EQ(lobby_verifications_running(), 0u) << "an unrecorded name is not asked";
}

}  // namespace
