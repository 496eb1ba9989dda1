// WinSock over the stand-in's real sockets, on loopback.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/http.h"
#include "platform/net.h"
#include "platform/standin/stand_in.h"

namespace {

constexpr u32 loopback = 0x7F000001;

// A listening TCP socket on a free loopback port (raw, as a peer would open it).
struct Listener {
  // Each Listener opens its socket when constructed, and the caller closes it.
  plat::Socket socket = plat::tcp_socket();
  u16 port = 0;
};

// Binds to port 0 for a free port, reads the chosen port back with getsockname, and listens with a
// queue of 4.
Listener listen_on_free_port() {
  Listener l;
  EXPECT_TRUE(plat::socket_bind(l.socket, loopback, 0));
  sockaddr_in at{};
  socklen_t size = sizeof at;
  ::getsockname(static_cast<int>(l.socket), reinterpret_cast<sockaddr*>(&at), &size);
  l.port = ntohs(at.sin_port);
  ::listen(static_cast<int>(l.socket), 4);
  return l;
}

plat::Socket accept_one(const Listener& l) {
  // Called only after the client's connect succeeded, so a connection is already queued and accept
  // returns at once.
  return static_cast<plat::Socket>(::accept(static_cast<int>(l.socket), nullptr, nullptr));
}

TEST(Net, TcpMovesBytesAndReportsClosedPeer) {
  Listener l = listen_on_free_port();
  plat::Socket client = plat::tcp_socket();
  ASSERT_NE(client, plat::invalid_socket);
  ASSERT_TRUE(plat::socket_connect(client, loopback, l.port));
  EXPECT_TRUE(plat::socket_keepalive(client, 30000, 1000));
  plat::Socket server = accept_one(l);

  // The wait functions return 1 when the socket is ready, 0 on time-out and -1 on error.
  EXPECT_EQ(plat::socket_wait_writable(client, 1000), 1);
  EXPECT_EQ(plat::socket_wait_readable(client, 50), 0);  // nothing sent yet: time-out
  EXPECT_EQ(plat::socket_send(client, "hello", 5), 5);
  char got[8] = {};
  EXPECT_EQ(plat::socket_wait_readable(server, 1000), 1);
  EXPECT_EQ(plat::socket_recv(server, got, sizeof got), 5);
  EXPECT_STREQ(got, "hello");

  plat::socket_close(server);
  // Closing the server's end makes the client readable, with the close itself as the event.
  EXPECT_EQ(plat::socket_wait_readable(client, 1000), 1);
  EXPECT_EQ(plat::socket_recv(client, got, sizeof got), 0);  // an orderly close reads as 0 bytes
  plat::socket_close(client);
  plat::socket_close(l.socket);
}

TEST(Net, NonBlockingReceiveSaysItWouldBlock) {
  Listener l = listen_on_free_port();
  plat::Socket client = plat::tcp_socket();
  ASSERT_TRUE(plat::socket_connect(client, loopback, l.port));
  plat::Socket server = accept_one(l);
  ASSERT_TRUE(plat::socket_set_nonblocking(client, true));
  char got[4];
  // Nothing has been sent yet, so a non-blocking receive returns -1 and sets the would-block code
  // instead of waiting.
  EXPECT_EQ(plat::socket_recv(client, got, sizeof got), -1);
  EXPECT_EQ(plat::socket_last_error(), plat::WSAEWOULDBLOCK_);
  EXPECT_EQ(plat::socket_send(server, "abc", 3), 3);
  EXPECT_EQ(plat::socket_wait_readable(client, 1000), 1);
  EXPECT_EQ(plat::socket_recv(client, got, sizeof got), 3);
  ASSERT_TRUE(plat::socket_set_nonblocking(client, false));
  EXPECT_EQ(plat::socket_send(server, "d", 1), 1);
  EXPECT_EQ(plat::socket_recv(client, got, sizeof got), 1) << "blocking again: waits for the byte";
  for (plat::Socket s : {client, server, l.socket}) plat::socket_close(s);
}

TEST(Net, FailuresCarryWinSockCodes) {
  Listener l = listen_on_free_port();
  u16 closed_port = l.port;
  plat::socket_close(l.socket);  // nobody listens there any more
  plat::Socket client = plat::tcp_socket();
  EXPECT_FALSE(plat::socket_connect(client, loopback, closed_port));
  // The refused connection's error is reported as the WinSock constant.
  EXPECT_EQ(plat::socket_last_error(), plat::WSAECONNREFUSED_);
  plat::socket_close(client);

  // A code that was set reads back unchanged. The invalid socket then replaces it with
  // WSAENOTSOCK_.
  plat::socket_set_last_error(plat::WSAETIMEDOUT_);
  EXPECT_EQ(plat::socket_last_error(), plat::WSAETIMEDOUT_);
  EXPECT_EQ(plat::socket_wait_readable(plat::invalid_socket, 10), -1);
  EXPECT_EQ(plat::socket_last_error(), plat::WSAENOTSOCK_);
}

TEST(Net, BoundedConnectCompletesFailsOrTimesOut) {
  Listener open = listen_on_free_port();
  // A queue of one, filled by a connection never accepted: a further SYN gets no answer.
  Listener full = listen_on_free_port();
  ::listen(static_cast<int>(full.socket), 0);
  plat::Socket filler = plat::tcp_socket();
  ASSERT_TRUE(plat::socket_connect(filler, loopback, full.port));
  Listener gone = listen_on_free_port();
  // Closed at once, so connecting to its port is refused.
  plat::socket_close(gone.socket);

  struct Case {
    u16 port;
    bool connected;
    u32 error;
  };
  const Case cases[] = {
      {open.port, true, 0},
      {gone.port, false, plat::WSAECONNREFUSED_},
      {full.port, false, plat::WSAETIMEDOUT_},
  };
  // Each client is made non-blocking before socket_connect_within, which waits at most 300 ms. The
  // open port connects, gone is refused, and full times out.
  for (const Case& c : cases) {
    plat::Socket client = plat::tcp_socket();
    ASSERT_TRUE(plat::socket_set_nonblocking(client, true));
    EXPECT_EQ(plat::socket_connect_within(client, loopback, c.port, 300), c.connected) << c.port;
    // Error codes are checked only for the cases that fail.
    if (!c.connected) {
      EXPECT_EQ(plat::socket_last_error(), c.error) << c.port;
    }
    plat::socket_close(client);
  }
  for (plat::Socket s : {open.socket, full.socket, filler}) plat::socket_close(s);
}

TEST(Net, SystemTextsOfErrorCodes) {
  char text[512];
  ASSERT_TRUE(plat::system_error_text(plat::WSAECONNRESET_, text, sizeof text));
  EXPECT_STREQ(text, "An existing connection was forcibly closed by the remote host.");
  // A 20-byte buffer takes 19 characters and the terminator.
  ASSERT_TRUE(plat::system_error_text(plat::WSAETIMEDOUT_, text, 20));
  EXPECT_EQ(std::strlen(text), 19u);  // cut to the buffer
  // A code with no system text returns false.
  EXPECT_FALSE(plat::system_error_text(1234567, text, sizeof text));
}

TEST(Net, UdpDatagramsOnLoopback) {
  plat::Socket receiver = plat::udp_socket();
  ASSERT_TRUE(plat::socket_bind(receiver, loopback, 0));
  sockaddr_in at{};
  socklen_t size = sizeof at;
  ::getsockname(static_cast<int>(receiver), reinterpret_cast<sockaddr*>(&at), &size);
  plat::Socket sender = plat::udp_socket();
  // The 3 bytes include the terminator of "hi", so got holds a complete string after the receive.
  EXPECT_EQ(plat::socket_send_to(sender, "hi", 3, loopback, ntohs(at.sin_port)), 3);
  char got[8] = {};
  EXPECT_EQ(plat::socket_recv_from(receiver, got, sizeof got), 3);
  EXPECT_STREQ(got, "hi");
  plat::socket_close(sender);
  plat::socket_close(receiver);
}

TEST(Net, ResolvesDottedAddressesAndLocalhost) {
  u32 address = 0;
  ASSERT_TRUE(plat::resolve_host("127.0.0.3", &address));
  EXPECT_EQ(address, 0x7F000003u);
  ASSERT_TRUE(plat::resolve_host("localhost", &address));
  // Only the top byte is checked, since localhost may resolve to any 127 address.
  EXPECT_EQ(address >> 24, 127u);
  // A name under .invalid does not resolve, and the failure sets WSAHOST_NOT_FOUND_.
  EXPECT_FALSE(plat::resolve_host("no-such-host.invalid", &address));
  EXPECT_EQ(plat::socket_last_error(), plat::WSAHOST_NOT_FOUND_);
}

TEST(Net, DottedText) {
  struct Case {
    const char* text;
    bool valid;
    u32 address;
  };
  const Case cases[] = {{"127.0.0.1", true, 0x7F000001}, {"213.248.106.255", true, 0xD5F86AFF},
                        {"0.0.0.0", true, 0},           {"256.1.1.1", false, 0},
                        {"1.2.3", false, 0},            {"1.2.3.4.5", false, 0},
                        {"1.2.3.4 ", false, 0},         {"1..2.3", false, 0},
                        {"0001.2.3.4", false, 0},       {"", false, 0}};
  for (const Case& c : cases) {
    // Preset so that an address the parse never wrote would show up in the comparison.
    u32 address = 0xDEADBEEF;
    EXPECT_EQ(plat::parse_ipv4(c.text, &address), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(address, c.address) << c.text;
      char back[16];
      plat::format_ipv4(address, back);
      EXPECT_STREQ(back, c.text);
    }
  }
}

// Written by a captureless observer lambda, so it lives at namespace scope.
std::vector<std::string> refused_endpoints;

// Nothing a test does leaves this machine: every way out to another address fails at once and
// says where it would have gone.
TEST(Net, NothingGoesOffThisMachine) {
  refused_endpoints.clear();
  // The observer receives each refused attempt as "address:port", in the order the attempts are
  // made.
  stand_in::set_refused_connect_observer([](const char* endpoint) { refused_endpoints.emplace_back(endpoint); });
  plat::Socket tcp = plat::tcp_socket();
  EXPECT_FALSE(plat::socket_connect(tcp, 0xC000020A, 5678));  // 192.0.2.10
  EXPECT_EQ(plat::socket_last_error(), plat::WSAECONNREFUSED_);
  // socket_connect_within is refused as well, whatever time it is given.
  EXPECT_FALSE(plat::socket_connect_within(tcp, 0x0A000001, 6112, 5000));  // 10.0.0.1
  plat::socket_close(tcp);
  plat::Socket udp = plat::udp_socket();
  // A datagram addressed to another machine fails with -1 and is reported.
  EXPECT_EQ(plat::socket_send_to(udp, "x", 1, 0xC6336407, 2077), -1);  // 198.51.100.7
  plat::socket_close(udp);
  char answer[16];
  plat::HttpReply reply;
  reply.body = answer;
  reply.body_size = sizeof answer;
  // The post fails at connecting, with ERROR_INTERNET_CANNOT_CONNECT_, and its endpoint is
  // reported like the socket attempts.
  plat::HttpForm form{"192.0.2.20", 80, "/replayChunk.php", "b", "--b--\r\n", 7, 5000, 5000, 5000, 10000};
  EXPECT_FALSE(plat::http_post_form(form, &reply));
  ASSERT_EQ(reply.failure_count, 1u);
  EXPECT_EQ(reply.failures[0].error, plat::ERROR_INTERNET_CANNOT_CONNECT_);

  plat::Socket local = plat::tcp_socket();
  // The result is ignored here; what matters is that the refused list below does not include this
  // attempt.
  plat::socket_connect(local, 0x7F000001, 1);  // loopback is this machine: tried, not reported
  plat::socket_close(local);
  stand_in::set_refused_connect_observer(nullptr);
  EXPECT_EQ(refused_endpoints,
            (std::vector<std::string>{"192.0.2.10:5678", "10.0.0.1:6112", "198.51.100.7:2077", "192.0.2.20:80"}));
}

}  // namespace
