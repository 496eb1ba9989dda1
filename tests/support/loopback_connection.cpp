/*
 * Opens a listener on a free address of the loopback block, with the start octet derived from the
 * process id so that parallel test processes tend to pick different addresses. It then connects a
 * client socket to that listener and accepts the server end. If a step fails, the descriptors of
 * later steps stay at -1, which open() reports.
 */
#include "tests/support/loopback_connection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <initializer_list>

LoopbackConnection::LoopbackConnection(u32 block, u16 port, u32 local) {
  // Last octets stay within 2..254: with pid 1000 the start is 2 + 1000 % 253 = 243, the next try
  // is 2 + 242 % 253 = 244, and 254 wraps to 2, so 253 tries visit every octet once.
  for (u32 tries = 0, last = 2 + static_cast<u32>(::getpid()) % 253; tries < 253 && listener_ < 0;
       ++tries, last = 2 + (last - 1) % 253) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(port);
    at.sin_addr.s_addr = htonl(block | last);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 && ::listen(fd, 1) == 0) {
      listener_ = fd;
      address_ = block | last;
    } else {
      ::close(fd);
    }
  }
  if (listener_ < 0) return;
  client_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (local != 0) {
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr.s_addr = htonl(local);
    ::bind(client_, reinterpret_cast<sockaddr*>(&from), sizeof from);
  }
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(address_);
  // accept is tried only after connect succeeds; the backlog of 1 is enough for this one
  // connection.
  if (::connect(client_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) server_ = ::accept(listener_, nullptr, nullptr);
}

LoopbackConnection::~LoopbackConnection() {
  for (int fd : {client_, server_, listener_})
    if (fd >= 0) ::close(fd);
}

// sin_port is returned without ntohs, so it stays in network byte order; if getsockname fails, the
// result is 0.
u32 LoopbackConnection::local_port_field() const {
  sockaddr_in at{};
  socklen_t size = sizeof at;
  ::getsockname(client_, reinterpret_cast<sockaddr*>(&at), &size);
  return at.sin_port;
}
