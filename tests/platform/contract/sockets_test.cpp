// WinSock on loopback: TCP and UDP, readiness, non-blocking sockets and the error codes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/net.h"
#include "tests/platform/contract/side.h"

namespace {

constexpr u32 loopback = 0x7F000001;

// A connected TCP pair on loopback. The connect completes into the listener's backlog, so it
// returns before accept_one takes the connection. server stays invalid if accept fails. The
// destructor closes only valid sockets, so a test that closes one early sets it invalid.
struct Pair {
  plat::Socket listener = plat::tcp_socket();
  plat::Socket client = plat::tcp_socket();
  plat::Socket server = plat::invalid_socket;
  Pair() {
    u16 port = side::listen_on_free_port(listener, loopback);
    EXPECT_NE(port, 0);
    EXPECT_TRUE(plat::socket_connect(client, loopback, port));
    server = side::accept_one(listener);
  }
  ~Pair() {
    for (plat::Socket s : {client, server, listener})
      if (s != plat::invalid_socket) plat::socket_close(s);
  }
};

TEST(Sockets, TcpMovesBytesAndAClosedPeerReadsAsZero) {
  Pair p;
  ASSERT_NE(p.server, plat::invalid_socket);
  EXPECT_TRUE(plat::socket_keepalive(p.client, 30000, 1000));
  EXPECT_EQ(plat::socket_wait_writable(p.client, 1000), 1);
  // With nothing sent, the 30 ms wait times out and returns 0.
  EXPECT_EQ(plat::socket_wait_readable(p.client, 30), 0) << "nothing sent yet";
  EXPECT_EQ(plat::socket_send(p.client, "hello", 5), 5);
  char got[8] = {};
  EXPECT_EQ(plat::socket_wait_readable(p.server, 2000), 1);
  EXPECT_EQ(plat::socket_recv(p.server, got, sizeof got), 5);
  EXPECT_STREQ(got, "hello");

  plat::socket_close(p.server);
  p.server = plat::invalid_socket;
  // Once the peer closes, the socket reads as ready, and recv returns 0 for the orderly end of the
  // stream.
  EXPECT_EQ(plat::socket_wait_readable(p.client, 2000), 1);
  EXPECT_EQ(plat::socket_recv(p.client, got, sizeof got), 0);
}

TEST(Sockets, ANonBlockingReceiveSaysItWouldBlock) {
  Pair p;
  ASSERT_TRUE(plat::socket_set_nonblocking(p.client, true));
  char got[4];
  // Nothing has been sent, so the non-blocking recv fails at once with -1 instead of waiting.
  EXPECT_EQ(plat::socket_recv(p.client, got, sizeof got), -1);
  EXPECT_EQ(plat::socket_last_error(), plat::WSAEWOULDBLOCK_);
  // Sets the error back to 0, and the next line checks that the reset is seen.
  plat::socket_set_last_error(0);
  EXPECT_EQ(plat::socket_last_error(), 0u);
}

TEST(Sockets, AConnectToAClosedPortIsRefused) {
  plat::Socket probe = plat::tcp_socket();
  u16 port = side::listen_on_free_port(probe, loopback);
  plat::socket_close(probe);  // the port is free again and nobody listens
  plat::Socket client = plat::tcp_socket();
  EXPECT_FALSE(plat::socket_connect(client, loopback, port));
  EXPECT_EQ(plat::socket_last_error(), plat::WSAECONNREFUSED_);
  char text[256];
  EXPECT_TRUE(plat::system_error_text(plat::WSAECONNREFUSED_, text, sizeof text));
  std::size_t length = std::strlen(text);
  ASSERT_GT(length, 5u);
  // The system's line end stays out: it would break the chat line the text goes into.
  EXPECT_NE(text[length - 1], '\n');
  EXPECT_NE(text[length - 1], '\r');
  // A trailing space would also end the chat line badly.
  EXPECT_NE(text[length - 1], ' ');
  plat::socket_close(client);
}

TEST(Sockets, UdpDatagramsArriveWhole) {
  plat::Socket receiver = plat::udp_socket();
  ASSERT_TRUE(plat::socket_bind(receiver, loopback, 0));
  u16 port = side::local_port(receiver);
  plat::Socket sender = plat::udp_socket();
  // 12 is the length of "one datagram" without its terminator. The zeroed buffer supplies the
  // terminator for EXPECT_STREQ.
  EXPECT_EQ(plat::socket_send_to(sender, "one datagram", 12, loopback, port), 12);
  EXPECT_EQ(plat::socket_wait_readable(receiver, 2000), 1);
  char got[64] = {};
  EXPECT_EQ(plat::socket_recv_from(receiver, got, sizeof got), 12);
  EXPECT_STREQ(got, "one datagram");
  // One send yields exactly one datagram, so nothing else is waiting after it is read.
  EXPECT_EQ(plat::socket_wait_readable(receiver, 20), 0);
  plat::socket_close(sender);
  plat::socket_close(receiver);
}

TEST(Sockets, HostNamesAndDottedAddressesResolve) {
  u32 address = 0;
  ASSERT_TRUE(plat::resolve_host("127.0.0.3", &address));
  EXPECT_EQ(address, 0x7F000003u);
  ASSERT_TRUE(plat::resolve_host("localhost", &address));
  // Any 127.x.x.x address is accepted for localhost.
  EXPECT_EQ(address >> 24, 127u);
  // The .invalid top-level name is reserved and never resolves.
  EXPECT_FALSE(plat::resolve_host("no-such-host.invalid", &address));
}

}  // namespace
