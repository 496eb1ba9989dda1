// The player request against the ladder peer, which checks the MD5 text and the sequence of
// each request and answers from its table.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/md5_text.h"
#include "online/ladder_switch.h"
#include "online/launcher_thread.h"
#include "online/realm.h"
#include "online/wgt_packets.h"
#include "online/wgt_session.h"
#include "platform/standin/stand_in.h"
#include "tests/online/online_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// Unlike WgtLogin, the helper also connects and logs in, so each test starts with a live session.
class WgtRequest : public OnlineTest {
 protected:
  // Logged in to the peer, with a WGTour session (key) or without (key 1).
  PeerProcess& logged_in(const std::vector<std::string>& args, bool wgtour) {
    peer = std::make_unique<PeerProcess>("ladder_peer.py", args);
    EXPECT_TRUE(peer->ready());
    use_ladder(*peer);
    if (wgtour) {
      realm_europe_set(true);
      wgtour_login_switch = 1;
    }
    EXPECT_TRUE(wgt_connect());
    // A refused login fails the test here, but the peer is still returned.
    EXPECT_EQ(wgt_login(), 1);
    return *peer;
  }

  std::unique_ptr<PeerProcess> peer;
};

TEST(WgtAuth, TheMd5TextOfTheKeySequenceSum) {
  char auth[64];
  // All three cases match the MD5 of the decimal text of key plus sequence plus 7, wrapped at 32
  // bits. For example, 1+1+7 gives 9, 0xFFFFFFFF+2+7 gives 8, and 4242+17+7 gives 4266.
  ASSERT_TRUE(wgt_auth_text(1, 1, auth));
  EXPECT_STREQ(auth, "45c48cce2e2d7fbdea1afc51c7c6ad26");  // MD5 of "9"
  // The MD5 text is 32 hex characters with its terminator at index 32. The loop checks that the
  // rest of the 64-byte buffer was zeroed.
  for (int i = 33; i < 64; ++i) ASSERT_EQ(auth[i], 0) << i;

  char expected[md5_text_size];
  ASSERT_TRUE(wgt_auth_text(0xFFFFFFFFu, 2, auth));  // the sum wraps at 32 bits: 8
  md5_text("8", 1, expected);
  EXPECT_STREQ(auth, expected);
  ASSERT_TRUE(wgt_auth_text(4242, 17, auth));
  md5_text("4266", 4, expected);
  EXPECT_STREQ(auth, expected);
}

TEST(WgtAuth, SessionKeyTexts) {
  struct Case {
    const char text[11];
    u32 value;
  };
  // Values above 32 bits saturate at 4294967295. Parsing stops at the first non-digit, so "12ab"
  // gives 12. Leading spaces are skipped, and text with no digits gives 0.
  const Case cases[] = {{"0001234567", 1234567},  {"4294967295", 4294967295u}, {"4294967296", 4294967295u},
                        {"9999999999", 4294967295u}, {"12ab345678", 12},        {"abcdefghij", 0},
                        {"  00000042", 42},          {"0000000000", 0}};
  for (const Case& c : cases) EXPECT_EQ(wgt_session_key_value(c.text), c.value) << c.text;
}

// A name as the game keeps it: in a buffer of at least 64 bytes.
struct Name {
  // snprintf keeps at most 95 characters plus the terminator. Together with the zeroed array, this
  // means 64 bytes can always be read from bytes.
  explicit Name(const std::string& text) { std::snprintf(bytes, sizeof bytes, "%s", text.c_str()); }
  char bytes[96] = {};
};

TEST_F(WgtRequest, RequestsAuthenticateAndAdvanceTheSequence) {
  // Carol's word has its top bit set, which checks that the whole 32-bit value comes back
  // unchanged.
  PeerProcess& p = logged_in({"--key", "4242", "--player", "Bob=77", "--player", "Carol=0x80000001"}, true);
  EXPECT_EQ(wgt_request_player(Name("Bob").bytes), 77u);
  EXPECT_TRUE(p.wait_for("request Bob sequence=1 word=77"));
  EXPECT_EQ(wgt_request_player(Name("Carol").bytes), 0x80000001u);
  EXPECT_TRUE(p.wait_for("request Carol sequence=2"));
  EXPECT_EQ(wgt_request_player(Name("Nobody").bytes), 0u);
  EXPECT_TRUE(p.wait_for("request Nobody sequence=3 word=0"));
  // Each request uses the current sequence and then advances it, so three requests move it from 1
  // to 4.
  EXPECT_EQ(wgt_session.sequence, 4u);
  EXPECT_FALSE(saw_violation(*peer));
  EXPECT_TRUE(bnet_lines().empty());
}

TEST_F(WgtRequest, WithoutAWgtourSessionTheFirstRequestAuthenticatesNine) {
  PeerProcess& p = logged_in({"--player", "Bob=5"}, false);
  EXPECT_EQ(wgt_session.session_key, 1u);
  EXPECT_EQ(wgt_request_player(Name("Bob").bytes), 5u);
  EXPECT_TRUE(p.wait_for("request Bob sequence=1 word=5"));
  EXPECT_FALSE(saw_violation(*peer)) << "the peer checks the MD5 text of \"9\"";
}

TEST_F(WgtRequest, AnUnaskedSessionKeyDoesNotShiftTheAnswers) {
  // The peer sends a key nobody asked for. The client must not take it as the answer to Bob's
  // request, so each answer still matches its own name.
  PeerProcess& p = logged_in({"--unasked-key", "--player", "Bob=77", "--player", "Carol=5"}, false);
  EXPECT_TRUE(p.wait_for("unasked key"));
  EXPECT_EQ(wgt_request_player(Name("Bob").bytes), 77u);
  EXPECT_EQ(wgt_request_player(Name("Carol").bytes), 5u);
  EXPECT_EQ(wgt_request_player(Name("Nobody").bytes), 0u);
  EXPECT_FALSE(saw_violation(*peer));
  EXPECT_TRUE(bnet_lines().empty());
}

TEST_F(WgtRequest, LongNamesAreCutTo62Characters) {
  PeerProcess& p = logged_in({}, false);
  // The name is 70 characters long, but only the first 62 reach the peer.
  const std::string name(70, 'n');
  EXPECT_EQ(wgt_request_player(Name(name).bytes), 0u);
  EXPECT_TRUE(p.wait_for("request " + std::string(62, 'n') + " sequence=1"));
  EXPECT_FALSE(saw_violation(*peer));
}

TEST_F(WgtRequest, NoRequestWithoutANameOrALogin) {
  PeerProcess& p = logged_in({}, false);
  EXPECT_EQ(wgt_request_player(nullptr), 0u);
  // A name whose 64 bytes run into memory that cannot be read.
  long page = ::sysconf(_SC_PAGESIZE);
  auto* two = static_cast<char*>(::mmap(nullptr, 2 * static_cast<std::size_t>(page), PROT_READ | PROT_WRITE,
                                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(two, MAP_FAILED);
  // "Bob" sits 8 bytes before the end of the first page, so reading 64 bytes runs into the second
  // page, which is made unreadable. The client must return 0 and send nothing.
  char* name = two + page - 8;
  std::strcpy(name, "Bob");
  stand_in::set_no_access(two + page, static_cast<u32>(page), true);
  EXPECT_EQ(wgt_request_player(name), 0u);
  stand_in::set_no_access(two + page, static_cast<u32>(page), false);
  ::munmap(two, 2 * static_cast<std::size_t>(page));

  // With no login the request returns 0 and the sequence stays at 1. The loop checks that the peer
  // saw no request at all, not even for the unreadable name.
  wgt_session.logged_in = 0;
  EXPECT_EQ(wgt_request_player(Name("Bob").bytes), 0u);
  EXPECT_EQ(wgt_session.sequence, 1u);
  for (const std::string& line : p.lines()) EXPECT_EQ(line.rfind("request", 0), std::string::npos) << line;
}

TEST_F(WgtRequest, AFailedRequestDisconnectsNamingTheSegment) {
  struct Case {
    const char* fault;
    std::string error_text;
  };
  const Case cases[] = {
      {"close-reply", "An existing connection was forcibly closed by the remote host."},
      {"stall",
       "A connection attempt failed because the connected party did not properly respond after a period of time, or "
       "established connection failed because connected host has failed to respond."},
  };
  for (const Case& c : cases) {
    restart();
    logged_in({"--request-fault", c.fault}, false);
    EXPECT_EQ(wgt_request_player(Name("Bob").bytes), 0u) << c.fault;
    EXPECT_EQ(bnet_lines(),
              (Lines{"Failure receiving data from server - player request.",
                     "[WGT] Disconnected from server, error '" + c.error_text + "', segment requestPlayer",
                     "Logged out from server", "[WGT] Launcher is now disabled. Please relog to reenable it.",
                     "Launcher disabled"}))
        << c.fault;
    EXPECT_EQ(wgt_session.logged_in, 0);
    EXPECT_EQ(wgt_session.socket, plat::invalid_socket);
    EXPECT_EQ(launcher_enabled, 0u);
  }
}

// When quiet, only the first failure line is printed, but the launcher is still switched off.
TEST_F(WgtRequest, AFailedRequestWhenQuietStillSaysWhatFailed) {
  logged_in({"--request-fault", "close-reply"}, false);
  wgt_session.quiet = 1;
  EXPECT_EQ(wgt_request_player(Name("Bob").bytes), 0u);
  EXPECT_EQ(bnet_lines(), Lines{"Failure receiving data from server - player request."});
  EXPECT_EQ(launcher_enabled, 0u);
}

TEST_F(WgtRequest, ALogoutBetweenTheTestAndTheLockFailsThroughTheOrdinaryPath) {
  logged_in({}, false);
  wgt_logout();
  wgt_session.logged_in = 1;  // the requester read the flag before the logout
  EXPECT_EQ(wgt_request_player(Name("Bob").bytes), 0u);
  Lines lines = bnet_lines();
  ASSERT_GE(lines.size(), 4u);
  // The logout already closed the socket, so the request fails at select. That failure takes the
  // same disconnect path, naming the segment requestPlayer.
  EXPECT_EQ(lines[1], "Error in select call.");
  EXPECT_EQ(lines[2], "Failed to send init packet.");
  EXPECT_NE(lines[3].find("segment requestPlayer"), std::string::npos);
}

}  // namespace
