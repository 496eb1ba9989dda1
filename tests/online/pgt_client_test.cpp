// The PGT client against the PGT test server (tests/peers/pgt_peer.py), each test on its own
// loopback address; one call of pgt_step is one pass of the launcher thread.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/text.h"
#include "online/pgt_client.h"
#include "online/servers.h"
#include "platform/standin/stand_in.h"
#include "tests/online/chat_capture.h"
#include "tests/support/bounded_call.h"
#include "tests/support/peer_process.h"

namespace {

using Lines = std::vector<std::string>;

constexpr u32 account_name_offset = 0x3C538;
char module_image[account_name_offset + 64];

// Chat lines as the client prints them, unable_to_connect with its leading byte 6.
const std::string established = "[PGT] Connection established";
const std::string unable_to_connect = "\x06[PGT] Unable to connect to Bnet-X";

// The peer reports each packet as its type, the payload's hex padded to pgt_payload_size bytes,
// and ok.
std::string packet_event(int type, const std::string& payload) {
  return "packet " + std::to_string(type) + " " + hex_bytes(payload, pgt_payload_size) + " ok";
}

class PgtClient : public ::testing::Test {
 protected:
  void start(const char* address, const std::vector<std::string>& options = {}) {
    chat_capture_begin();
    std::memset(module_image + account_name_offset, 0, 64);  // bnet_account_name keeps the module it found
    // Settings start from their defaults with only the PGT address replaced, so a word or host set
    // by an earlier test does not carry over.
    servers = servers_default();
    copy_text(servers.pgt, sizeof servers.pgt, address);
    std::vector<std::string> args{address};
    args.insert(args.end(), options.begin(), options.end());
    peer = std::make_unique<PeerProcess>("pgt_peer.py", args);
    ASSERT_TRUE(peer->ready());
  }
  void TearDown() override {
    // Client state is global; closing and clearing the give-up flag keep one test's connection
    // from reaching the next.
    pgt_close();
    pgt_given_up = 0;
  }

  // battle.snp with the account name at its offset 0x3C538.
  static void set_account(const char* name) {
    copy_text(module_image + account_name_offset, 64, name);
    // Removed first so the module is registered anew with the image.
    stand_in::remove_module("battle.snp");
    stand_in::add_module("battle.snp", module_image);
  }

  // The server's events of a handshake up to the access word.
  void expect_handshake(const std::string& word = "tazm") {
    // The order on the wire: the connection, the single byte, the version packet of type 0, then
    // the access word of type 2 with its terminating zero.
    EXPECT_EQ(peer->next_event(), "connected");
    EXPECT_EQ(peer->next_event(), "hello 32");  // the byte "2"
    EXPECT_EQ(peer->next_event(), packet_event(0, "Version 1.7.2"));
    EXPECT_EQ(peer->next_event(), packet_event(2, word + std::string(1, '\0')));
  }
  void expect_name_and_checks(const std::string& name, int checks) {
    // Type 1 carries the name; each type 5 "Im here" packet is one check.
    EXPECT_EQ(peer->next_event(), packet_event(1, name));
    for (int i = 0; i < checks; ++i) EXPECT_EQ(peer->next_event(), packet_event(5, "Im here")) << i;
  }

  std::unique_ptr<PeerProcess> peer;
};

TEST_F(PgtClient, HandshakeThenTheNameOnceAndOneCheckPacketPerPass) {
  start("127.0.0.60");
  set_account("Alice");
  // The first pass connects, shakes hands, sends the name and one check; each later pass adds one
  // check, so three passes give three.
  for (int pass = 0; pass < 3; ++pass) pgt_step();
  expect_handshake();
  expect_name_and_checks("Alice", 3);
  EXPECT_EQ(chat_capture_take(), Lines{established});
  EXPECT_EQ(pgt_connected, 1);
  EXPECT_EQ(pgt_nick_sent, 1);
  // No further packet arrives within 200 ms after the three passes.
  EXPECT_TRUE(peer->events_within(200).empty());
}

TEST_F(PgtClient, LongNamesAreCutTo20Bytes) {
  start("127.0.0.61");
  // 31 bytes, of which only the first 20 go out.
  set_account("A_very_long_account_name_indeed");
  pgt_step();
  expect_handshake();
  expect_name_and_checks("A_very_long_account_", 1);
}

TEST_F(PgtClient, AccessWordComesFromTheSetting) {
  start("127.0.0.62", {"--access-word", "n3wWord"});
  set_account("Alice");
  pgt_step();  // the built-in word is refused by this server
  // The connection line comes before the refusal: the connection succeeds, then the word is
  // rejected and the socket closed.
  EXPECT_EQ(chat_capture_take(), (Lines{established, "[PGT] Access denied", unable_to_connect}));
  expect_handshake("tazm");
  EXPECT_EQ(peer->next_event(), "closed");
  EXPECT_EQ(pgt_connected, 0);

  // The next pass reads the word from this setting.
  copy_text(servers.pgt_access_word, sizeof servers.pgt_access_word, "n3wWord");
  pgt_step();
  EXPECT_EQ(chat_capture_take(), Lines{established});
  expect_handshake("n3wWord");
  expect_name_and_checks("Alice", 1);
  EXPECT_EQ(pgt_connected, 1);
}

TEST_F(PgtClient, ServerMessageDuringTheHandshakeIsPrintedAndEndsTheConnect) {
  struct Case {
    const char* when;  // after-version or after-word
    std::string sent;  // the payload of the server message
    Lines printed;
  };
  const std::string twenty = "Twenty characters!!!";
  // A server message ends the handshake; its payload is printed up to the first zero byte and at
  // most 20 characters, so "abc\0garbage" prints abc and twenty plus "cut" prints only the twenty;
  // a message right after the version comes before the connection line would be printed.
  const Case cases[] = {
      {"after-word", "Server is full", {established, "[PGT] Server is full", unable_to_connect}},
      {"after-word", std::string("abc\0garbage", 11), {established, "[PGT] abc", unable_to_connect}},
      {"after-word", twenty + "cut", {established, "[PGT] " + twenty, unable_to_connect}},
      {"after-word", "", {established, "[PGT] ", unable_to_connect}},
      {"after-version", "Version too old", {"[PGT] Version too old", unable_to_connect}},
  };
  start("127.0.0.63");
  set_account("Alice");
  for (const Case& c : cases) {
    // The payload goes to the peer as hex; an empty one sends no argument.
    ASSERT_TRUE(peer->command(std::string(c.when) + " message" + (c.sent.empty() ? "" : " " + hex_bytes(c.sent))));
    pgt_step();
    EXPECT_EQ(chat_capture_take(), c.printed) << c.sent;
    EXPECT_EQ(pgt_connected, 0);
    EXPECT_EQ(pgt_socket, plat::invalid_socket);
    EXPECT_EQ(peer->next_event(), "connected");
    EXPECT_EQ(peer->next_event(), "hello 32");
    EXPECT_EQ(peer->next_event(), packet_event(0, "Version 1.7.2"));
    if (std::string(c.when) == "after-word") {
      // "tazm" with its terminating zero, as in expect_handshake.
      EXPECT_EQ(peer->next_event(), packet_event(2, std::string("tazm", 5)));
    }
    EXPECT_EQ(peer->next_event(), "closed") << "the client closes after the message";
    ASSERT_TRUE(peer->command(std::string(c.when) + " ack"));
  }
  // None of these failures sets the give-up flag, so one more pass connects normally.
  pgt_step();  // the next pass connects again
  expect_handshake();
  expect_name_and_checks("Alice", 1);
  EXPECT_EQ(pgt_connected, 1);
}

TEST_F(PgtClient, FailedCheckPacketGivesUpUntilTheGameLeavesBattleNet) {
  start("127.0.0.64");
  set_account("Alice");
  pgt_step();
  expect_handshake();
  expect_name_and_checks("Alice", 1);
  chat_capture_take();
  ASSERT_TRUE(peer->command("drop"));

  // The reset reaches the client with its next transfer at the latest.
  Lines printed;
  // The reset may show only on a later send, so up to five passes run until the client gives up.
  for (int pass = 0; pass < 5 && pgt_given_up == 0; ++pass) {
    pgt_step();
    Lines more = chat_capture_take();
    printed.insert(printed.end(), more.begin(), more.end());
  }
  EXPECT_EQ(printed, (Lines{"\x06[PGT] could not send packet", "[PGT] Failed to send check packet"}));
  EXPECT_EQ(pgt_given_up, 1);
  EXPECT_EQ(pgt_connected, 0);
  EXPECT_EQ(pgt_socket, plat::invalid_socket);

  // Once given up, a pass neither connects nor prints.
  for (int pass = 0; pass < 3; ++pass) pgt_step();  // given up: nothing at all
  EXPECT_TRUE(chat_capture_take().empty());
  EXPECT_TRUE(peer->events_within(300).empty());

  // The launcher thread, when the game leaves Battle.net.
  pgt_close();
  // With the flag cleared after pgt_close, the next pass connects from scratch.
  pgt_given_up = 0;
  pgt_step();
  expect_handshake();
  expect_name_and_checks("Alice", 1);
  EXPECT_EQ(pgt_connected, 1);
}

TEST_F(PgtClient, WithoutAnAccountNameNothingHappens) {
  start("127.0.0.65");
  pgt_step();  // battle.snp is not loaded
  set_account("");
  // An empty account name also keeps the client from connecting or printing anything.
  pgt_step();
  EXPECT_TRUE(chat_capture_take().empty());
  EXPECT_TRUE(peer->events_within(300).empty());
  EXPECT_EQ(pgt_connected, 0);

  set_account("Bob");
  pgt_step();
  expect_handshake();
  expect_name_and_checks("Bob", 1);
}

TEST_F(PgtClient, FailedNameClosesTheConnectionAndTheNextPassConnectsAgain) {
  start("127.0.0.66");
  set_account("Alice");
  // pgt_connect returns 0 after the handshake without sending the name.
  ASSERT_EQ(pgt_connect(), 0);  // connected, the name not announced yet
  expect_handshake();
  set_account("");  // and now the name is gone
  pgt_step();
  EXPECT_EQ(chat_capture_take(), (Lines{established, "\x06[PGT] Unable to send nickname"}));
  // A failed name is not a give-up: the socket closes and the next pass starts over.
  EXPECT_EQ(pgt_connected, 0);
  EXPECT_EQ(pgt_nick_sent, 0);
  EXPECT_EQ(pgt_given_up, 0) << "only a failed check packet gives up";
  EXPECT_EQ(peer->next_event(), "closed");

  set_account("Alice");
  pgt_step();
  expect_handshake();
  expect_name_and_checks("Alice", 1);
  EXPECT_EQ(pgt_connected, 1);
}

TEST_F(PgtClient, OtherPacketsBeforeTheAcknowledgementAreSkipped) {
  start("127.0.0.67");
  set_account("Alice");
  // The peer sends a packet of another type after the access word; the client reads past it to the
  // acknowledgement.
  ASSERT_TRUE(peer->command("after-word other"));
  pgt_step();
  EXPECT_EQ(chat_capture_take(), Lines{established});
  EXPECT_EQ(pgt_connected, 1);
  expect_handshake();
  expect_name_and_checks("Alice", 1);
}

TEST_F(PgtClient, UnreachableServerIsPrintedEachPass) {
  start("127.0.0.68");
  set_account("Alice");
  // With the peer refusing connections, each pass prints the error and tries again, without giving
  // up.
  ASSERT_TRUE(peer->command("down"));
  for (int pass = 0; pass < 2; ++pass) {
    pgt_step();
    EXPECT_EQ(chat_capture_take(), (Lines{"\x06[PGT] connect error", unable_to_connect}));
  }
  // Names under .invalid never resolve, which gives a different message from a refused connection.
  copy_text(servers.pgt, sizeof servers.pgt, "no-such-host.invalid");
  pgt_step();
  EXPECT_EQ(chat_capture_take(),
            (Lines{"\x06[PGT] Could not connect. Please verify your internet connection", unable_to_connect}));
  EXPECT_EQ(pgt_socket, plat::invalid_socket);
}

TEST_F(PgtClient, SilentServerEndsTheHandshakeAfterTenSecondsWithoutData) {
  start("127.0.0.69");
  set_account("Alice");
  // The peer never answers the word; the client ends the wait after ten seconds without data.
  ASSERT_TRUE(peer->command("after-word silent"));
  pgt_step();
  EXPECT_EQ(chat_capture_take(), (Lines{established, "[PGT] Cant recv packet", unable_to_connect}));
  EXPECT_EQ(pgt_connected, 0);
  expect_handshake();
  EXPECT_EQ(peer->next_event(), "closed");
}

TEST_F(PgtClient, EndlessOtherPacketsEndTheHandshake) {
  start("127.0.0.71");
  set_account("Alice");
  ASSERT_TRUE(peer->command("after-word flood"));
  // If the step does not come back, the drop ends the connection so that a stuck read can return
  // and the test can fail instead of hanging.
  bool returned = returns_within(
      30000, [] { pgt_step(); }, [&] { peer->command("drop"); });
  ASSERT_TRUE(returned) << "the handshake kept reading packets";
  EXPECT_EQ(chat_capture_take(), (Lines{established, "[PGT] Cant recv packet", unable_to_connect}));
  EXPECT_EQ(pgt_connected, 0);
  EXPECT_EQ(pgt_socket, plat::invalid_socket);
  expect_handshake();
  EXPECT_EQ(peer->next_event(), "closed");
}

TEST_F(PgtClient, LeavingBattleNetDuringTheHandshakeLeavesTheNameUnread) {
  start("127.0.0.72");
  // battle.snp in pages of its own, which go with the module.
  const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  // Rounded up to whole pages: with 4096-byte pages, 0x3C538 + 64 = 247160 bytes becomes 61 pages,
  // 249856 bytes.
  const std::size_t size = (account_name_offset + 64 + page - 1) / page * page;
  void* mapped = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* image = static_cast<char*>(mapped);
  copy_text(image + account_name_offset, 64, "Alice");
  stand_in::remove_module("battle.snp");
  stand_in::add_module("battle.snp", image);
  ASSERT_TRUE(peer->command("after-word late 800"));
  std::thread leave([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the handshake is under way
    stand_in::remove_module("battle.snp");
    // The name is read after the handshake, so with the module gone and its memory unreadable the
    // client reports that it could not send the nickname.
    stand_in::set_no_access(image, static_cast<u32>(size), true);
  });
  pgt_step();
  leave.join();
  EXPECT_EQ(chat_capture_take(), (Lines{established, "\x06[PGT] Unable to send nickname"}));
  EXPECT_EQ(pgt_connected, 0);
  // Access is restored before the pages are unmapped.
  stand_in::set_no_access(image, static_cast<u32>(size), false);
  ::munmap(mapped, size);
}

TEST_F(PgtClient, LeavingBattleNetEndsAHandshakeThatWaitsForASilentServer) {
  start("127.0.0.73");
  set_account("Alice");
  ASSERT_TRUE(peer->command("after-word silent"));
  std::thread leave([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the client waits for the answer
    stand_in::remove_module("battle.snp");
  });
  auto started = std::chrono::steady_clock::now();
  pgt_step();
  leave.join();
  // Five seconds is well under the ten-second wait for data, so the step ended because the module
  // went away.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 5.0)
      << "the launcher thread waited on after the player left";
  EXPECT_EQ(chat_capture_take(), (Lines{established, "[PGT] Cant recv packet", unable_to_connect}));
  EXPECT_EQ(pgt_connected, 0);
}

TEST_F(PgtClient, ServerThatNeverReadsFailsACheckPacketInsteadOfHoldingThePass) {
  // A 4096-byte receive buffer on the peer lets the unread check packets fill the buffers sooner.
  start("127.0.0.70", {"--receive-buffer", "4096"});
  set_account("Alice");
  pgt_step();
  expect_handshake();
  expect_name_and_checks("Alice", 1);
  chat_capture_take();
  ASSERT_TRUE(peer->command("noread"));
  // The check packets pile up until the buffers are full; the pass that finds no room must
  // come back with a failed send, and the client gives up.
  Lines printed;
  bool returned = returns_within(
      30000,
      [&] {
        // Up to 200000 passes, one check packet each, stopping at the first give-up.
        for (int pass = 0; pass < 200000 && pgt_given_up == 0; ++pass) {
          pgt_step();
          Lines more = chat_capture_take();
          printed.insert(printed.end(), more.begin(), more.end());
        }
      },
      [&] { peer->command("drop"); });
  // A send that blocked would keep the step from returning; the drop is there to free it.
  ASSERT_TRUE(returned) << "a send held the launcher thread";
  EXPECT_EQ(printed, (Lines{"\x06[PGT] could not send packet", "[PGT] Failed to send check packet"}));
  EXPECT_EQ(pgt_given_up, 1);
  EXPECT_EQ(pgt_socket, plat::invalid_socket);
}

TEST(PgtTransfers, WithoutAConnectionTheyFail) {
  chat_capture_begin();
  PgtPacket packet;
  // Both calls fail with -1, yet only one line is printed for the two.
  EXPECT_EQ(pgt_send(PGT_CHECK, "Im here", 7), -1);
  EXPECT_EQ(pgt_recv(&packet), -1);
  EXPECT_EQ(chat_capture_take(), Lines{"\x06[PGT] sockect is NULL"});
}

}  // namespace
