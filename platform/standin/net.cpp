// WinSock over real BSD sockets: the calls keep their WinSock meaning and report WinSock error
// codes, and the system texts of those codes are the ones Windows gives.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/net.h"
#include "platform/standin/stand_in.h"

namespace {

// One error per thread, as WSAGetLastError keeps it. It is written only on failure, so a
// successful call leaves the previous value.
thread_local u32 last_error = 0;
std::atomic<stand_in::RefusedConnectObserver> refused_observer{nullptr};

// Maps an errno value to its WinSock counterpart. EBADF becomes WSAENOTSOCK because a bad
// descriptor is not a socket, and EAGAIN becomes WSAEWOULDBLOCK. Unlisted errors fall to
// WSAEINVAL.
u32 winsock_code(int error) {
  switch (error) {
    case EINTR: return plat::WSAEINTR_;
    case EBADF: return plat::WSAENOTSOCK_;
    case EACCES: return plat::WSAEACCES_;
    case EFAULT: return plat::WSAEFAULT_;
    case EINVAL: return plat::WSAEINVAL_;
    case EMFILE:
    case ENFILE: return plat::WSAEMFILE_;
    case EAGAIN: return plat::WSAEWOULDBLOCK_;
    case ENOTSOCK: return plat::WSAENOTSOCK_;
    case EMSGSIZE: return plat::WSAEMSGSIZE_;
    case EAFNOSUPPORT: return plat::WSAEAFNOSUPPORT_;
    case EADDRINUSE: return plat::WSAEADDRINUSE_;
    case EADDRNOTAVAIL: return plat::WSAEADDRNOTAVAIL_;
    case ENETDOWN: return plat::WSAENETDOWN_;
    case ENETUNREACH: return plat::WSAENETUNREACH_;
    case ECONNABORTED: return plat::WSAECONNABORTED_;
    case ECONNRESET:
    case EPIPE: return plat::WSAECONNRESET_;  // Windows reports a send on a reset connection so
    case ENOBUFS:
    case ENOMEM: return plat::WSAENOBUFS_;
    case ENOTCONN: return plat::WSAENOTCONN_;
    case ESHUTDOWN: return plat::WSAESHUTDOWN_;
    case ETIMEDOUT: return plat::WSAETIMEDOUT_;
    case ECONNREFUSED: return plat::WSAECONNREFUSED_;
    case EHOSTUNREACH: return plat::WSAEHOSTUNREACH_;
    default: return plat::WSAEINVAL_;
  }
}

// Records the mapped errno and returns -1. The bool functions write `fail() == 0` only to record
// the error, since the comparison is always false.
int fail() {
  last_error = winsock_code(errno);
  return -1;
}

// invalid_socket becomes -1, so system calls on it fail with EBADF, which is reported as
// WSAENOTSOCK.
int fd_of(plat::Socket s) { return s == plat::invalid_socket ? -1 : static_cast<int>(s); }

sockaddr_in endpoint(u32 address, u16 port) {
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_port = htons(port);
  in.sin_addr.s_addr = htonl(address);
  return in;
}

plat::Socket make_socket(int type, int protocol) {
  // SOCK_CLOEXEC keeps the socket out of programs started through exec.
  int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, protocol);
  if (fd < 0) {
    fail();
    return plat::invalid_socket;
  }
  return static_cast<plat::Socket>(fd);
}

// Returns 1 when ready, 0 on timeout, and -1 with last_error set. POLLNVAL means the descriptor is
// not open, which is reported as WSAENOTSOCK.
int wait_for(plat::Socket s, short events, u32 timeout_ms) {
  pollfd one{fd_of(s), events, 0};
  if (one.fd < 0) {
    last_error = plat::WSAENOTSOCK_;
    return -1;
  }
  int ready = ::poll(&one, 1, static_cast<int>(timeout_ms));
  if (ready < 0) return fail();
  if (ready > 0 && (one.revents & POLLNVAL) != 0) {
    last_error = plat::WSAENOTSOCK_;
    return -1;
  }
  return ready > 0 ? 1 : 0;
}

// The texts Windows gives for these codes (FormatMessage, English), line end included.
struct ErrorText {
  u32 code;
  const char* text;
};
// Searched in order by system_error_text; code 0 gives the success text.
constexpr ErrorText error_texts[] = {
    {0, "The operation completed successfully."},
    {plat::WSAEINTR_, "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
    {plat::WSAEACCES_, "An attempt was made to access a socket in a way forbidden by its access permissions."},
    {plat::WSAEFAULT_, "The system detected an invalid pointer address in attempting to use a pointer argument in a call."},
    {plat::WSAEINVAL_, "An invalid argument was supplied."},
    {plat::WSAEMFILE_, "Too many open sockets."},
    {plat::WSAEWOULDBLOCK_, "A non-blocking socket operation could not be completed immediately."},
    {plat::WSAENOTSOCK_, "An operation was attempted on something that is not a socket."},
    {plat::WSAEMSGSIZE_,
     "A message sent on a datagram socket was larger than the internal message buffer or some other network limit, "
     "or the buffer used to receive a datagram into was smaller than the datagram itself."},
    {plat::WSAEAFNOSUPPORT_, "An address incompatible with the requested protocol was used."},
    {plat::WSAEADDRINUSE_, "Only one usage of each socket address (protocol/network address/port) is normally permitted."},
    {plat::WSAEADDRNOTAVAIL_, "The requested address is not valid in its context."},
    {plat::WSAENETDOWN_, "A socket operation encountered a dead network."},
    {plat::WSAENETUNREACH_, "A socket operation was attempted to an unreachable network."},
    {plat::WSAECONNABORTED_, "An established connection was aborted by the software in your host machine."},
    {plat::WSAECONNRESET_, "An existing connection was forcibly closed by the remote host."},
    {plat::WSAENOBUFS_,
     "An operation on a socket could not be performed because the system lacked sufficient buffer space or because "
     "a queue was full."},
    {plat::WSAENOTCONN_,
     "A request to send or receive data was disallowed because the socket is not connected and (when sending on a "
     "datagram socket using a sendto call) no address was supplied."},
    {plat::WSAESHUTDOWN_,
     "A request to send or receive data was disallowed because the socket had already been shut down in that "
     "direction with a previous shutdown call."},
    {plat::WSAETIMEDOUT_,
     "A connection attempt failed because the connected party did not properly respond after a period of time, or "
     "established connection failed because connected host has failed to respond."},
    {plat::WSAECONNREFUSED_, "No connection could be made because the target machine actively refused it."},
    {plat::WSAEHOSTUNREACH_, "A socket operation was attempted to an unreachable host."},
    {plat::WSANOTINITIALISED_,
     "Either the application has not called WSAStartup, or WSAStartup failed."},
    {plat::WSAHOST_NOT_FOUND_, "No such host is known."},
    {plat::WSANO_DATA_, "The requested name is valid, but no data of the requested type was found."},
};

}  // namespace

namespace plat {

// WSAStartup, whichever version: it fails as the start-up's does (set_winsock_fails).
bool winsock_start_version(u8, u8) { return winsock_start(); }
// There is nothing to release.
void winsock_cleanup() {}

Socket tcp_socket() { return make_socket(SOCK_STREAM, IPPROTO_TCP); }
Socket udp_socket() { return make_socket(SOCK_DGRAM, IPPROTO_UDP); }

bool socket_connect(Socket s, u32 address, u16 port) {
  // Addresses off the machine fail with WSAECONNREFUSED before any system call. An interrupted
  // connect is retried.
  if (stand_in::refuse_off_machine(address, port)) return false;
  sockaddr_in to = endpoint(address, port);
  int result;
  do result = ::connect(fd_of(s), reinterpret_cast<sockaddr*>(&to), sizeof to);
  while (result != 0 && errno == EINTR);
  return result == 0 || fail() == 0;
}

// For non-blocking sockets, EINPROGRESS, or EINTR while the connect goes on, leads to a wait for
// writability. SO_ERROR then gives the outcome, and the wait's timeout becomes WSAETIMEDOUT.
bool socket_connect_within(Socket s, u32 address, u16 port, u32 timeout_ms) {
  if (stand_in::refuse_off_machine(address, port)) return false;
  sockaddr_in to = endpoint(address, port);
  if (::connect(fd_of(s), reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return true;
  if (errno != EINPROGRESS && errno != EINTR) return fail() == 0;
  int ready = wait_for(s, POLLOUT, timeout_ms);
  if (ready < 0) return false;
  if (ready == 0) {
    last_error = WSAETIMEDOUT_;
    return false;
  }
  int error = 0;
  socklen_t size = sizeof error;
  if (::getsockopt(fd_of(s), SOL_SOCKET, SO_ERROR, &error, &size) != 0) return fail() == 0;
  if (error == 0) return true;
  // SO_ERROR holds an errno value, so it goes through the same mapping.
  last_error = winsock_code(error);
  return false;
}

bool socket_bind(Socket s, u32 address, u16 port) {
  sockaddr_in at = endpoint(address, port);
  return ::bind(fd_of(s), reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 || fail() == 0;
}

// Milliseconds round up to whole seconds: 1500 becomes 2 and 1 becomes 1. The chain stops at the
// first failing option, and options set before it stay set.
bool socket_keepalive(Socket s, u32 idle_ms, u32 interval_ms) {
  // Linux counts in seconds; Windows' fixed count of probes is set explicitly.
  int on = 1, idle = static_cast<int>((idle_ms + 999) / 1000), interval = static_cast<int>((interval_ms + 999) / 1000);
  int probes = 10;
  return (::setsockopt(fd_of(s), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) == 0 &&
          ::setsockopt(fd_of(s), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle) == 0 &&
          ::setsockopt(fd_of(s), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval) == 0 &&
          ::setsockopt(fd_of(s), IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes) == 0) ||
         fail() == 0;
}

bool socket_set_nonblocking(Socket s, bool nonblocking) {
  // Read-modify-write, so the other file status flags are kept.
  int flags = ::fcntl(fd_of(s), F_GETFL);
  if (flags < 0) return fail() == 0;
  flags = nonblocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
  return ::fcntl(fd_of(s), F_SETFL, flags) == 0 || fail() == 0;
}

int socket_send(Socket s, const void* data, int length) {
  // MSG_NOSIGNAL turns a send on a closed connection into EPIPE, reported as WSAECONNRESET,
  // instead of SIGPIPE.
  ssize_t sent = ::send(fd_of(s), data, static_cast<std::size_t>(length), MSG_NOSIGNAL);
  return sent < 0 ? fail() : static_cast<int>(sent);
}

int socket_recv(Socket s, void* out, int length) {
  ssize_t got = ::recv(fd_of(s), out, static_cast<std::size_t>(length), 0);
  return got < 0 ? fail() : static_cast<int>(got);
}

int socket_send_to(Socket s, const void* data, int length, u32 address, u16 port) {
  // A refused send returns -1, with last_error already set by refuse_off_machine.
  if (stand_in::refuse_off_machine(address, port)) return -1;
  sockaddr_in to = endpoint(address, port);
  ssize_t sent = ::sendto(fd_of(s), data, static_cast<std::size_t>(length), MSG_NOSIGNAL,
                          reinterpret_cast<sockaddr*>(&to), sizeof to);
  return sent < 0 ? fail() : static_cast<int>(sent);
}

int socket_recv_from(Socket s, void* out, int length) {
  // The sender's address is discarded.
  ssize_t got = ::recvfrom(fd_of(s), out, static_cast<std::size_t>(length), 0, nullptr, nullptr);
  return got < 0 ? fail() : static_cast<int>(got);
}

int socket_wait_writable(Socket s, u32 timeout_ms) { return wait_for(s, POLLOUT, timeout_ms); }
int socket_wait_readable(Socket s, u32 timeout_ms) { return wait_for(s, POLLIN, timeout_ms); }

void socket_close(Socket s) {
  // Closing invalid_socket does nothing and sets no error.
  if (fd_of(s) >= 0) ::close(fd_of(s));
}

u32 socket_last_error() { return last_error; }
void socket_set_last_error(u32 code) { last_error = code; }

// IPv4 only, and the first result is used, in host order. The SOCK_STREAM hint keeps one result
// per address instead of one per socket type. Every failure is reported as WSAHOST_NOT_FOUND.
bool resolve_host(const char* name, u32* address) {
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (name == nullptr || ::getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) {
    last_error = WSAHOST_NOT_FOUND_;
    return false;
  }
  *address = ntohl(reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(found);
  return true;
}

// An unknown code, or a size of 0, gives false and leaves out untouched. A long text is truncated
// to size - 1 characters plus the terminator and still gives true.
bool system_error_text(u32 code, char* out, u32 size) {
  for (const ErrorText& entry : error_texts) {
    if (entry.code == code) {
      if (size == 0) return false;
      std::snprintf(out, size, "%s", entry.text);
      return true;
    }
  }
  return false;
}

}  // namespace plat

namespace stand_in {

// Stored atomically, so the observer can be set while other threads connect.
void set_refused_connect_observer(RefusedConnectObserver observer) { refused_observer = observer; }

bool refuse_off_machine(u32 address, u16 port) {
  if (address >> 24 == 127) return false;
  last_error = plat::WSAECONNREFUSED_;
  if (RefusedConnectObserver observer = refused_observer.load()) {
    char text[32];
    plat::format_ipv4(address, text);
    std::size_t length = std::strlen(text);
    std::snprintf(text + length, sizeof text - length, ":%u", static_cast<unsigned>(port));
    observer(text);
  }
  return true;
}

}  // namespace stand_in
