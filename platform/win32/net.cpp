// WinSock 1.1 (wsock32) and FormatMessage: the calls as they are.
#include <winsock2.h>
#include <windows.h>
#include <mstcpip.h>  // SIO_KEEPALIVE_VALS

#include <cstring>

#include "platform/net.h"
#include "platform/win32/endpoint.h"

namespace plat {

// Asks WinSock for the given version; the WSADATA it fills is dropped, so only whether startup
// succeeded is reported.
bool winsock_start_version(u8 major, u8 minor) {
  WSADATA data;
  return WSAStartup(MAKEWORD(major, minor), &data) == 0;
}

void winsock_cleanup() { WSACleanup(); }

// Both sockets are IPv4 only, matching the sockaddr_in endpoints used throughout.
Socket tcp_socket() { return static_cast<Socket>(socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)); }
Socket udp_socket() { return static_cast<Socket>(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP)); }

namespace {
// Returns 1 when the socket is ready in the asked direction within timeout_ms, 0 on time-out and
// -1 on a select error. The limit is split into seconds and microseconds: 2500 ms becomes 2 s and
// 500000 µs. WinSock ignores select's first argument, so 0 serves.
int wait_for(Socket s, bool write, u32 timeout_ms) {
  fd_set set;
  FD_ZERO(&set);
  FD_SET(static_cast<SOCKET>(s), &set);
  timeval limit{static_cast<long>(timeout_ms / 1000), static_cast<long>(timeout_ms % 1000) * 1000};
  int ready = select(0, write ? nullptr : &set, write ? &set : nullptr, nullptr, &limit);
  if (ready == SOCKET_ERROR) return -1;
  return ready > 0 ? 1 : 0;
}
}  // namespace

bool socket_connect(Socket s, u32 address, u16 port) {
  sockaddr_in to = endpoint(address, port);
  return connect(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&to), sizeof to) == 0;
}

// For a non-blocking socket: a connect that cannot finish at once reports WSAEWOULDBLOCK and is
// waited for. Any other error returns false with the socket's error left as set.
bool socket_connect_within(Socket s, u32 address, u16 port, u32 timeout_ms) {
  sockaddr_in to = endpoint(address, port);
  SOCKET socket = static_cast<SOCKET>(s);
  if (connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) return true;
  if (WSAGetLastError() != WSAEWOULDBLOCK) return false;
  // A refused connect shows in the except set, a completed one in the write set.
  fd_set writable;
  fd_set failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket, &writable);
  FD_SET(socket, &failed);
  timeval limit{static_cast<long>(timeout_ms / 1000), static_cast<long>(timeout_ms % 1000) * 1000};
  int ready = select(0, nullptr, &writable, &failed, &limit);
  if (ready == SOCKET_ERROR) return false;
  // No answer within the limit is reported as WSAETIMEDOUT through the last error, so callers read
  // it like any other failure.
  if (ready == 0) {
    WSASetLastError(WSAETIMEDOUT);
    return false;
  }
  // Ready and not in the except set means the connect completed.
  if (!FD_ISSET(socket, &failed)) return true;
  int error = 0;
  int size = sizeof error;
  // SO_ERROR gives the reason the connect failed; when it cannot be read or reads 0,
  // WSAECONNREFUSED is reported instead, so the caller always sees a nonzero error.
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size) != 0 || error == 0)
    error = WSAECONNREFUSED;
  WSASetLastError(error);
  return false;
}

bool socket_bind(Socket s, u32 address, u16 port) {
  sockaddr_in at = endpoint(address, port);
  return bind(static_cast<SOCKET>(s), reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
}

bool socket_keepalive(Socket s, u32 idle_ms, u32 interval_ms) {
  int on = 1;
  if (setsockopt(static_cast<SOCKET>(s), SOL_SOCKET, SO_KEEPALIVE, reinterpret_cast<const char*>(&on), sizeof on) != 0)
    return false;
  // Keepalive is switched on first; SIO_KEEPALIVE_VALS then sends the first probe after idle_ms of
  // silence and repeats every interval_ms. The leading 1 turns the mechanism on.
  tcp_keepalive values{1, idle_ms, interval_ms};
  DWORD returned = 0;
  return WSAIoctl(static_cast<SOCKET>(s), SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned, nullptr,
                  nullptr) == 0;
}

bool socket_set_nonblocking(Socket s, bool nonblocking) {
  u_long on = nonblocking ? 1 : 0;
  return ioctlsocket(static_cast<SOCKET>(s), FIONBIO, &on) == 0;
}

int socket_send(Socket s, const void* data, int length) {
  return send(static_cast<SOCKET>(s), static_cast<const char*>(data), length, 0);
}

int socket_recv(Socket s, void* out, int length) {
  return recv(static_cast<SOCKET>(s), static_cast<char*>(out), length, 0);
}

int socket_send_to(Socket s, const void* data, int length, u32 address, u16 port) {
  sockaddr_in to = endpoint(address, port);
  return sendto(static_cast<SOCKET>(s), static_cast<const char*>(data), length, 0, reinterpret_cast<sockaddr*>(&to),
                sizeof to);
}

// The sender's address is not returned.
int socket_recv_from(Socket s, void* out, int length) {
  return recvfrom(static_cast<SOCKET>(s), static_cast<char*>(out), length, 0, nullptr, nullptr);
}

int socket_wait_writable(Socket s, u32 timeout_ms) { return wait_for(s, true, timeout_ms); }
int socket_wait_readable(Socket s, u32 timeout_ms) { return wait_for(s, false, timeout_ms); }

void socket_close(Socket s) { closesocket(static_cast<SOCKET>(s)); }

u32 socket_last_error() { return static_cast<u32>(WSAGetLastError()); }
void socket_set_last_error(u32 code) { WSASetLastError(static_cast<int>(code)); }

bool resolve_host(const char* name, u32* address) {
  hostent* host = gethostbyname(name);
  if (host == nullptr || host->h_addrtype != AF_INET || host->h_addr_list[0] == nullptr) return false;
  in_addr first;
  std::memcpy(&first, host->h_addr_list[0], sizeof first);
  *address = ntohl(first.s_addr);
  return true;
}

// FormatMessage allocates the text itself, so it is freed with LocalFree on every path that got
// one. A size of 0 fails, since no terminator would fit.
bool system_error_text(u32 code, char* out, u32 size) {
  char* text = nullptr;
  DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM, nullptr, code,
                                MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr || size == 0) {
    if (text != nullptr) LocalFree(text);
    return false;
  }
  while (length > 0 && (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) --length;
  // Trailing CR, LF and spaces have been trimmed first. Longer text is cut to size - 1 characters
  // so the terminator always fits: with size 10, a 30-character message keeps its first 9.
  std::size_t n = length < size - 1 ? length : size - 1;
  std::memcpy(out, text, n);
  out[n] = '\0';
  LocalFree(text);
  return true;
}

}  // namespace plat
