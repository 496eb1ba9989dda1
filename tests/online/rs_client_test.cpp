// The RS presence client: the nick packet and its check value, and rs_step against the RS
// test server (tests/peers/rs_peer.py) on its own loopback address.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "online/rs_client.h"
#include "online/servers.h"
#include "platform/net.h"
#include "tests/online/chat_capture.h"
#include "tests/support/bounded_call.h"
#include "tests/support/peer_process.h"

namespace {

using Lines = std::vector<std::string>;

const std::string connect_failed = "\x06[RS] Failed to connect to server";
const std::string send_failed = "\x06[RS] Failed to send nick packet.";

TEST(RsNickPacket, CheckValueIsTimeMinusTheSignedSumOfTheName) {
  struct Case {
    const char* name;
    u32 time;
    u32 check;
  };
  const Case cases[] = {
      {"ab", 1000, 805},                       // 1000 - 97 - 98
      {"\xE9", 1000, 1023},                    // 0xE9 is -23 as a signed byte
      {"", 1000, 1000},                        // nothing to subtract
      {"a", 50, 0xFFFFFFD1u},                  // below zero wraps around (unsigned arithmetic)
      {"\x80\x80", 0xFFFFFFFFu, 255},          // two -128s raise the check past the top
      {"Player[RU]", 1700000000, 1700000000 - 972},
  };
  for (const Case& c : cases) {
    RsNickPacket packet = rs_nick_packet(c.name, c.time);
    EXPECT_STREQ(packet.nick, c.name);
    EXPECT_EQ(packet.timestamp, c.time) << c.name;
    EXPECT_EQ(packet.check, c.check) << c.name;
  }
}

TEST(RsNickPacket, LongNameIsCutTo31CharactersAndTheCheckCoversWhatIsSent) {
  const std::string name(40, 'z');  // 'z' is 122
  RsNickPacket packet = rs_nick_packet(name.c_str(), 10000);
  EXPECT_EQ(std::string(packet.nick), std::string(31, 'z'));
  EXPECT_EQ(packet.nick[31], '\0');
  EXPECT_EQ(packet.check, 10000u - 31 * 122);
}

TEST(RsNickPacket, WireBytesAreTheZeroFilledNameAndTwoLittleEndianWords) {
  u8 bytes[rs_nick_packet_size];
  std::memset(bytes, 0xAA, sizeof bytes);
  rs_nick_packet_bytes(rs_nick_packet("ab", 0x01020304), bytes);
  // 0x01020304, then 0x01020304 - 97 - 98 = 0x01020241
  const u8 expected_tail[8] = {0x04, 0x03, 0x02, 0x01, 0x41, 0x02, 0x02, 0x01};
  EXPECT_EQ(bytes[0], 'a');
  EXPECT_EQ(bytes[1], 'b');
  for (int i = 2; i < 32; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (int i = 0; i < 8; ++i) EXPECT_EQ(bytes[32 + i], expected_tail[i]) << i;
}

// rs_step against the RS server on 127.0.0.5N.
class RsClient : public ::testing::Test {
 protected:
  void start(const char* address, const std::vector<std::string>& options = {}) {
    chat_capture_begin();
    servers = servers_default();
    ASSERT_TRUE(plat::parse_ipv4(address, &servers.rusrv));
    std::vector<std::string> args{address};
    args.insert(args.end(), options.begin(), options.end());
    peer = std::make_unique<PeerProcess>("rs_peer.py", args);
    ASSERT_TRUE(peer->ready());
  }
  void TearDown() override {
    if (rs_socket != plat::invalid_socket) plat::socket_close(rs_socket);
    rs_socket = plat::invalid_socket;
  }

  // The nick event of one pass: "nick HEX TIME CHECK VERDICT".
  void expect_nick(const std::string& name) {
    std::string event = peer->next_event();
    ASSERT_EQ(event.rfind("nick " + hex_bytes(name) + " ", 0), 0u) << event;
    EXPECT_EQ(event.substr(event.size() - 3), " ok") << event;
  }

  // Passes of Alice (at most five) until one prints: a reset reaches the client with its next
  // transfer at the latest.
  Lines printed_within_five_passes() {
    Lines printed;
    for (int pass = 0; pass < 5 && printed.empty(); ++pass) {
      rs_step("Alice");
      printed = chat_capture_take();
    }
    return printed;
  }

  std::unique_ptr<PeerProcess> peer;
};

TEST_F(RsClient, OneConnectionAndOneValidNickPacketPerPass) {
  start("127.0.0.50");
  for (int pass = 0; pass < 3; ++pass) rs_step("Alice");
  EXPECT_EQ(peer->next_event(), "connected");
  for (int pass = 0; pass < 3; ++pass) expect_nick("Alice");
  EXPECT_TRUE(chat_capture_take().empty());
  EXPECT_TRUE(peer->events_within(200).empty()) << "no second connection, no stray bytes";
}

TEST_F(RsClient, NamesWithBytesAbove127CarryTheirSignedSum) {
  start("127.0.0.51");
  const std::string name = "\xE9t\xE9[\xFF]";
  rs_step(name.c_str());
  EXPECT_EQ(peer->next_event(), "connected");
  expect_nick(name);  // the server's own sum agrees
}

TEST_F(RsClient, ServerDownPrintsAConnectFailureEachPassAndTheClientComesBack) {
  start("127.0.0.52", {"--down"});
  for (int pass = 0; pass < 3; ++pass) {
    rs_step("Alice");
    EXPECT_EQ(chat_capture_take(), Lines{connect_failed}) << pass;
    EXPECT_EQ(rs_socket, plat::invalid_socket);
  }
  ASSERT_TRUE(peer->command("up"));
  rs_step("Alice");
  EXPECT_TRUE(chat_capture_take().empty());
  EXPECT_EQ(peer->next_event(), "connected");
  expect_nick("Alice");
}

TEST_F(RsClient, FailedSendIsPrintedAndTheNextPassConnectsAgain) {
  start("127.0.0.53");
  rs_step("Alice");
  EXPECT_EQ(peer->next_event(), "connected");
  expect_nick("Alice");
  ASSERT_TRUE(peer->command("drop"));  // the server resets the connection
  EXPECT_EQ(printed_within_five_passes(), Lines{send_failed});
  EXPECT_EQ(rs_socket, plat::invalid_socket);

  rs_step("Alice");
  EXPECT_TRUE(chat_capture_take().empty());
  EXPECT_EQ(peer->next_event(), "connected");
  expect_nick("Alice");
}

TEST_F(RsClient, ServerGoingDownGivesOneSendFailureThenConnectFailures) {
  start("127.0.0.54");
  rs_step("Alice");
  ASSERT_TRUE(peer->command("down"));
  EXPECT_EQ(printed_within_five_passes(), Lines{send_failed});
  rs_step("Alice");
  EXPECT_EQ(chat_capture_take(), Lines{connect_failed});
}

TEST_F(RsClient, ConnectThatGetsNoAnswerFailsWithinItsWait) {
  chat_capture_begin();
  auto never_accepts =
      std::make_unique<PeerProcess>("ladder_peer.py", Lines{"--address", "127.0.0.56", "--full-backlog"});
  ASSERT_TRUE(never_accepts->ready());
  servers = servers_default();
  servers.rusrv = never_accepts->address();
  bool returned = returns_within(
      15000, [] { rs_step("Alice"); }, [&] { never_accepts.reset(); });
  ASSERT_TRUE(returned) << "the connect held the launcher thread";
  EXPECT_EQ(chat_capture_take(), Lines{connect_failed});
  EXPECT_EQ(rs_socket, plat::invalid_socket);
}

TEST_F(RsClient, ServerThatNeverReadsFailsASendInsteadOfHoldingThePass) {
  start("127.0.0.55", {"--receive-buffer", "4096"});
  rs_step("Alice");
  EXPECT_EQ(peer->next_event(), "connected");
  expect_nick("Alice");
  ASSERT_TRUE(peer->command("noread"));
  // Pass after pass the packets pile up until the buffers are full; the pass that finds no
  // room must come back with a failed send.
  Lines printed;
  bool returned = returns_within(
      30000,
      [&] {
        for (int pass = 0; pass < 500000 && printed.empty(); ++pass) {
          rs_step("Alice");
          printed = chat_capture_take();
        }
      },
      [&] { peer->command("drop"); });
  ASSERT_TRUE(returned) << "a send held the launcher thread";
  EXPECT_EQ(printed, Lines{send_failed});
  EXPECT_EQ(rs_socket, plat::invalid_socket);
}

}  // namespace
