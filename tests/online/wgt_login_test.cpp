// The ladder login against the ladder peer (tests/peers/ladder_peer.py) on loopback: each kind
// of reply, the session key, the registration of a new player and the peer's faults.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/game_map.h"
#include "online/ladder_switch.h"
#include "online/launcher_thread.h"
#include "online/realm.h"
#include "online/registration_notice.h"
#include "online/servers.h"
#include "online/wgt_session.h"
#include "tests/online/online_fixture.h"

namespace {

using Lines = std::vector<std::string>;

const std::string disabled_line = "[WGT] Launcher is now disabled. Please relog to reenable it.";

// Each test starts its own ladder peer through this fixture. Loops call restart() from OnlineTest
// between cases, so every case begins with fresh client state and a new peer.
class WgtLogin : public OnlineTest {
 protected:
  // Starts the ladder peer with args and makes it the ladder server.
  PeerProcess& ladder(const std::vector<std::string>& args) {
    // Assigning a new pointer drops the previous PeerProcess object, so a loop case that calls
    // ladder again after restart() talks only to its own peer.
    peer = std::make_unique<PeerProcess>("ladder_peer.py", args);
    EXPECT_TRUE(peer->ready());
    use_ladder(*peer);
    return *peer;
  }
  // On Europe with "Log to WGTour": the client asks for a WGTour session.
  void want_wgtour() {
    realm_europe_set(true);
    // The client asks for a WGTour session only when both of these are set.
    // WithoutAWgtourSessionTheKeyIsOne shows that clearing either one, or setting quiet, leaves
    // the key at 1.
    wgtour_login_switch = 1;
  }
  // A failed connect is recorded as a test failure, but the login is still attempted. The result
  // is wgt_login's: 1 when accepted and 0 when it fails, in these tests.
  int connect_and_login() {
    EXPECT_TRUE(wgt_connect());
    return wgt_login();
  }
  // The lines of a failed login after its message: the disconnect and the disabled launcher.
  Lines failed_login(const std::string& message, const std::string& error_text) {
    Lines lines;
    // An empty message leaves out the first line, giving four lines instead of five. This is for
    // failures whose message goes to the critical box instead of the chat, such as the outdated
    // client.
    if (!message.empty()) lines.push_back(message);
    // error_text is the platform's text for the socket's last error at the disconnect. Tests that
    // clear the last error beforehand therefore expect the text for error code 0.
    lines.push_back("[WGT] Disconnected from server, error '" + error_text + "', segment login");
    lines.push_back("Logged out from server");
    lines.push_back(disabled_line);
    lines.push_back("Launcher disabled");
    return lines;
  }
  // The state every failed login in these tests must leave: an invalid socket, no login and the
  // launcher switched off.
  void expect_closed_and_disabled() {
    EXPECT_EQ(wgt_session.socket, plat::invalid_socket);
    EXPECT_EQ(wgt_session.logged_in, 0);
    EXPECT_EQ(launcher_enabled, 0u);
  }

  std::unique_ptr<PeerProcess> peer;
};

// The peer grants key 4242 and the login line shows wants_wgtour=1. The client then stores the key
// as a number, marks the session as WGTour and sets the sequence to 1 for the first request. A
// plain wgt_login prints no chat lines on success.
TEST_F(WgtLogin, AcceptedWithAWgtourSessionTakesTheGrantedKey) {
  PeerProcess& p = ladder({"--key", "4242"});
  want_wgtour();
  EXPECT_EQ(connect_and_login(), 1);
  EXPECT_TRUE(p.wait_for("login Alice wants_wgtour=1 realm="));
  EXPECT_TRUE(p.wait_for("key 4242"));
  EXPECT_EQ(wgt_session.session_key, 4242u);
  EXPECT_EQ(wgt_session.wgtour_session, 1);
  EXPECT_EQ(wgt_session.sequence, 1u);
  EXPECT_EQ(wgt_session.logged_in, 1);
  EXPECT_TRUE(bnet_lines().empty());
  EXPECT_FALSE(saw_violation(*peer));
}

TEST_F(WgtLogin, WithoutAWgtourSessionTheKeyIsOne) {
  // Each case breaks exactly one condition of a WGTour session: switch off, realm not Europe, or
  // quiet set. The peer still offers key 4242, yet the client must keep key 1.
  struct Case {
    const char* what;
    u32 enabled, login_switch;
    u8 europe, quiet;
  };
  const Case cases[] = {{"switch off", 1, 0, 1, 0}, {"not on Europe", 1, 1, 0, 0}, {"quiet (Bnet-X)", 1, 1, 1, 1}};
  for (const Case& c : cases) {
    restart();
    PeerProcess& p = ladder({"--key", "4242"});
    // The launcher is enabled in every case, so only the other three fields decide the outcome.
    launcher_enabled = c.enabled;
    wgtour_login_switch = c.login_switch;
    realm_europe_set(c.europe != 0);
    wgt_session.quiet = c.quiet;
    EXPECT_EQ(connect_and_login(), 1) << c.what;
    EXPECT_TRUE(p.wait_for("login Alice wants_wgtour=0")) << c.what;
    EXPECT_EQ(wgt_session.session_key, 1u) << c.what;
    EXPECT_EQ(wgt_session.wgtour_session, 0) << c.what;
    EXPECT_EQ(wgt_session.logged_in, 1) << c.what;
    EXPECT_FALSE(saw_violation(*peer)) << c.what;
    // Logging out here means the next case's restart begins without an open session.
    wgt_logout();
  }
}

TEST_F(WgtLogin, TheLoginPacketCarriesTheGamesRealmConnection) {
  // The open loopback connection is the realm connection the client reads. Its address, in dotted
  // form, must appear in the login line, followed by version=18.
  LoopbackConnection bnet(0x7F3B0000, 6112);
  ASSERT_TRUE(bnet.open());
  PeerProcess& p = ladder({});
  EXPECT_EQ(connect_and_login(), 1);
  // 16 bytes hold the longest dotted IPv4 text, 15 characters, plus its terminator.
  char dotted[16];
  plat::format_ipv4(bnet.address(), dotted);
  EXPECT_TRUE(p.wait_for(std::string("login Alice wants_wgtour=0 realm=") + dotted + " version=18"));
}

TEST_F(WgtLogin, AnyOtherReplyLogsIn) {
  // Only ERR, OLD and NEW, tested below, change the outcome. These three replies count as
  // acceptance: an unknown word, the lower case of ERR, and a prefix of NEW.
  for (const char* reply : {"YES", "err", "NE"}) {
    restart();
    PeerProcess& p = ladder({"--reply", reply});
    EXPECT_EQ(connect_and_login(), 1) << reply;
    EXPECT_TRUE(p.wait_for(std::string("reply ") + reply)) << reply;
    wgt_logout();
  }
}

TEST_F(WgtLogin, RegistrationShowsTheAccountOnceAndKeepsThePasswordOutOfTheLogs) {
  // The peer answers NEW with the account it made. The client must show the name and password in
  // chat, but write only the name to the log and to the log pane.
  PeerProcess& p = ladder({"--reply", "NEW", "--new-user", "alice_wgt", "--new-password", "Pa55-word"});
  want_wgtour();
  EXPECT_EQ(connect_and_login(), 1);
  EXPECT_TRUE(p.wait_for("reply NEW"));
  EXPECT_EQ(bnet_lines(), (Lines{"[WGT] You have been registered to WGTour, username 'alice_wgt', password 'Pa55-word'.",
                                 "Account registered in WGTour", "Username: 'alice_wgt' | Password 'Pa55-word'",
                                 "The username is also in velkor-debug.txt,", "the password is not: note it now."}));
  EXPECT_EQ(log_lines(), Lines{"[WGT] You have been registered to WGTour, username 'alice_wgt'; the password was shown "
                               "once on screen."});
  EXPECT_EQ(log_text().find("Pa55-word"), std::string::npos);
  EXPECT_NE(log_pane_text().find("alice_wgt"), std::string::npos);
  EXPECT_EQ(log_pane_text().find("Pa55-word"), std::string::npos);
  EXPECT_EQ(wgt_session.wgtour_session, 1) << "the key follows the registration";
  EXPECT_EQ(wgt_session.logged_in, 1);
}

TEST_F(WgtLogin, ARegistrationThatCannotBeShownYetIsKeptUntilItCan) {
  PeerProcess& p = ladder({"--reply", "NEW", "--new-user", "alice_wgt", "--new-password", "Pa55-word"});
  show_chat_screen(false);  // the player is on another Battle.net screen
  EXPECT_EQ(connect_and_login(), 1);
  EXPECT_TRUE(p.wait_for("reply NEW"));
  registration_notice_flush();  // a ladder pass, still no chat screen
  EXPECT_EQ(log_text().find("alice_wgt"), std::string::npos) << "not shown yet, and the log says nothing";

  // With the chat screen back, the next flush shows the held notice in full and writes its single
  // log line.
  show_chat_screen(true);
  registration_notice_flush();  // the next pass
  const Lines shown{"[WGT] You have been registered to WGTour, username 'alice_wgt', password 'Pa55-word'.",
                    "Account registered in WGTour", "Username: 'alice_wgt' | Password 'Pa55-word'",
                    "The username is also in velkor-debug.txt,", "the password is not: note it now."};
  EXPECT_EQ(bnet_lines(), shown);
  EXPECT_EQ(log_lines(), Lines{"[WGT] You have been registered to WGTour, username 'alice_wgt'; the password was shown "
                               "once on screen."});
  EXPECT_EQ(log_text().find("Pa55-word"), std::string::npos);
  EXPECT_EQ(log_pane_text().find("Pa55-word"), std::string::npos);
  // A third flush must add nothing, because the notice is dropped once it has been shown.
  registration_notice_flush();
  EXPECT_EQ(bnet_lines(), shown) << "once";
}

TEST_F(WgtLogin, RegistrationIsShownEvenWhenQuiet) {
  ladder({"--reply", "NEW"});
  // quiet keeps the key at 1, as asserted below, but does not hide the registration notice, whose
  // password is shown only that once.
  wgt_session.quiet = 1;
  EXPECT_EQ(connect_and_login(), 1);
  ASSERT_FALSE(bnet_lines().empty());
  EXPECT_EQ(bnet_lines()[0], "[WGT] You have been registered to WGTour, username 'newbie', password 's3cret-pw'.");
  EXPECT_EQ(wgt_session.session_key, 1u);
}

// The peer fills the name and password fields with no terminator. The client refuses the account,
// so the login fails with five lines and the launcher goes off.
TEST_F(WgtLogin, ARegistrationWhoseTextsFillTheirFieldsIsRefused) {
  ladder({"--reply", "NEW", "--new-unterminated"});
  EXPECT_EQ(connect_and_login(), 0);
  Lines lines = bnet_lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], "[WGT] Unable to retrieve new player information");
  EXPECT_NE(lines[1].find("segment login"), std::string::npos);
  expect_closed_and_disabled();
}

TEST_F(WgtLogin, RefusedLogin) {
  PeerProcess& p = ladder({"--reply", "ERR"});
  // Clearing the last socket error makes the disconnect line carry the text for code 0, because
  // the ERR refusal itself sets no socket error.
  plat::socket_set_last_error(0);
  EXPECT_EQ(connect_and_login(), 0);
  EXPECT_TRUE(p.wait_for("reply ERR"));
  EXPECT_EQ(bnet_lines(), failed_login("[WGT] Login failed.", "The operation completed successfully."));
  expect_closed_and_disabled();
  // After the refusal the client closes its socket, and the peer reports that as closed.
  EXPECT_TRUE(p.wait_for("closed"));
}

TEST_F(WgtLogin, AnOutdatedClientSeesTheCriticalBox) {
  PeerProcess& p = ladder({"--reply", "OLD"});
  plat::socket_set_last_error(0);
  EXPECT_EQ(connect_and_login(), 0);
  EXPECT_TRUE(p.wait_for("reply OLD"));
  EXPECT_EQ(box_texts(), Lines{"Velkor Critical Error: [WGT] You have an outdated version of the launcher. Please "
                               "download the newest version"});
  // The outdated-client message appears only in the critical box, so the chat lines start straight
  // with the disconnect.
  EXPECT_EQ(bnet_lines(), failed_login("", "The operation completed successfully."));
  expect_closed_and_disabled();
}

TEST_F(WgtLogin, AnUnreadableAccountNameIsCritical) {
  ladder({});
  ASSERT_TRUE(wgt_connect());
  // The account name is read after the connect, so the failure still has to close the socket and
  // disable the launcher.
  account_unreadable();
  EXPECT_EQ(wgt_login(), 0);
  EXPECT_EQ(box_texts(), Lines{"Velkor Critical Error: [WGT] Unable to read Battle.Net login"});
  expect_closed_and_disabled();
}

TEST_F(WgtLogin, PeerFaultsCloseTheSessionAndDisableTheLauncher) {
  const std::string timed_out =
      "A connection attempt failed because the connected party did not properly respond after a period of time, or "
      "established connection failed because connected host has failed to respond.";
  const std::string reset = "An existing connection was forcibly closed by the remote host.";
  struct Case {
    std::vector<std::string> args;
    Lines lines;
  };
  // Three faults end in the receive time-out: stall, noread, and withholding the key that the
  // WGTour login waits for. close-reply ends in a reset instead.
  const Case cases[] = {
      {{"--fault", "stall"}, failed_login("[WGT] Failed to receive server response.", timed_out)},
      {{"--fault", "noread"}, failed_login("[WGT] Failed to receive server response.", timed_out)},
      {{"--fault", "close-reply"}, failed_login("[WGT] Failed to receive server response.", reset)},
      {{"--withhold-key"}, failed_login("[WGT] Failed to receive server response.", timed_out)},
  };
  for (const Case& c : cases) {
    restart();
    ladder(c.args);
    want_wgtour();
    // c.args[0] names the case in any failure message.
    EXPECT_EQ(connect_and_login(), 0) << c.args[0];
    EXPECT_EQ(bnet_lines(), c.lines) << c.args[0];
    expect_closed_and_disabled();
  }
}

// Every byte comes before the per-wait time-out, but the whole answer would take longer than
// the login may: the client gives up part-way, so the launcher thread is back in time.
TEST_F(WgtLogin, AServerThatDripsItsAnswerIsLeftPartWay) {
  const std::string timed_out =
      "A connection attempt failed because the connected party did not properly respond after a period of time, or "
      "established connection failed because connected host has failed to respond.";
  ladder({"--fault", "drip", "--drip-ms", "800"});  // the reply and the key: 13 bytes in 10.4 s
  want_wgtour();
  // Each byte arrives within the per-wait time-out, so only the limit on the whole login can stop
  // it, and the error text is still the time-out one.
  EXPECT_EQ(connect_and_login(), 0);
  EXPECT_EQ(bnet_lines(), failed_login("[WGT] Failed to receive server response.", timed_out));
  expect_closed_and_disabled();
  EXPECT_TRUE(peer->wait_for("closed")) << "the client left while the answer was still dripping";
}

TEST_F(WgtLogin, APeerThatClosesAtOnceEndsTheLoginWithAReset) {
  ladder({"--fault", "close"});
  EXPECT_EQ(connect_and_login(), 0);
  Lines lines = bnet_lines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_NE(lines[1].find("'An existing connection was forcibly closed by the remote host.', segment login"),
            std::string::npos)
      << lines[1];
  EXPECT_EQ(lines[3], disabled_line);
  expect_closed_and_disabled();
}

TEST_F(WgtLogin, AGarbageReplyIsAnAcceptanceWithWhateverKeyItSpells) {
  // The garbage reply is not ERR, OLD or NEW, so it is an acceptance. Its key text has no digits
  // and parses to 0, like "abcdefghij" in SessionKeyTexts.
  ladder({"--fault", "garbage"});
  want_wgtour();
  EXPECT_EQ(connect_and_login(), 1);
  EXPECT_EQ(wgt_session.session_key, 0u) << "no digits";
  EXPECT_EQ(wgt_session.wgtour_session, 1);
}

TEST_F(WgtLogin, ARefusalDuringAGameIsShownOnceAndNotTriedAgainUntilThePlayerActs) {
  struct Case {
    std::vector<std::string> args;
    bool account_unreadable;
    std::string box;
  };
  const Case cases[] = {
      {{"--reply", "OLD"},
       false,
       "Velkor Critical Error: [WGT] You have an outdated version of the launcher. Please download the newest version"},
      {{}, true, "Velkor Critical Error: [WGT] Unable to read Battle.Net login"},
  };
  for (const Case& c : cases) {
    restart();
    PeerProcess& p = ladder(c.args);
    if (c.account_unreadable) account_unreadable();
    game::game_state.set(3);  // the launcher cannot be disabled during a game
    // The first pass tries the login and shows the box. The next two must not connect again, which
    // is checked by counting the peer's connection lines below.
    for (int pass = 0; pass < 3; ++pass) wgt_login_sequence();
    EXPECT_EQ(box_texts(), Lines{c.box});
    EXPECT_EQ(launcher_enabled, 1u);
    int connections = 0;
    for (const std::string& line : p.lines()) connections += line == "connection" ? 1 : 0;
    EXPECT_EQ(connections, 1) << "no login again in the next passes";

    // After the game the player enables the launcher: the login is tried again.
    game::game_state.set(0);
    // Enabling the launcher lets the next pass try the login again, so the same box appears a
    // second time.
    launcher_enable();
    wgt_login_sequence();
    EXPECT_EQ(box_texts(), (Lines{c.box, c.box}));
  }
}

TEST_F(WgtLogin, TheSequenceConnectsLogsInAndSaysSo) {
  ladder({});
  want_wgtour();
  // With a WGTour session the success line carries the [WGT] prefix. After the restart below,
  // without want_wgtour, it is plain.
  wgt_login_sequence();
  EXPECT_EQ(bnet_lines(), (Lines{"Connected to server", "[WGT] Login successful"}));
  wgt_login_sequence();  // logged in: nothing to do
  EXPECT_EQ(bnet_lines().size(), 2u);

  restart();
  ladder({});
  wgt_login_sequence();
  EXPECT_EQ(bnet_lines(), (Lines{"Connected to server", "Login successful"}));
}

TEST_F(WgtLogin, TheSequenceReportsFailuresAndDisables) {
  servers.ladder = 0x7F3A0201;  // nobody listens there
  wgt_login_sequence();
  // The failed connect prints its own three lines, then the sequence adds two, so "Launcher
  // disabled" appears twice.
  EXPECT_EQ(bnet_lines(), (Lines{"[WGT] Failed to connect to server", "Logged out from server", "Launcher disabled",
                                 "Connection to server failed", "Launcher disabled"}));

  restart();
  ladder({"--reply", "ERR"});
  wgt_login_sequence();
  Lines lines = bnet_lines();
  // The eight lines are "Connected to server", the five lines of a failed login, and then the
  // sequence's two lines.
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "Connected to server");
  EXPECT_EQ(lines[1], "[WGT] Login failed.");
  EXPECT_EQ(lines[6], "Login to server failed");
  EXPECT_EQ(lines[7], "Launcher disabled");
  EXPECT_EQ(launcher_enabled, 0u);
}

}  // namespace
