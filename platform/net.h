#pragma once
// WinSock as the online services use it: TCP and UDP sockets over IPv4, readiness waits, the
// thread's last error with the WinSock codes, and the system's text for an error. win32/ is the
// real wsock32; standin/ uses real BSD sockets and reports the WinSock codes.
#include "platform/types.h"

namespace plat {

using Socket = std::uintptr_t;
inline constexpr Socket invalid_socket = ~static_cast<Socket>(0);  // INVALID_SOCKET

// The WinSock error codes the plugin names or reports.
enum : u32 {
  WSAEINTR_ = 10004,
  WSAEBADF_ = 10009,
  WSAEACCES_ = 10013,
  WSAEFAULT_ = 10014,
  WSAEINVAL_ = 10022,
  WSAEMFILE_ = 10024,
  WSAEWOULDBLOCK_ = 10035,
  WSAENOTSOCK_ = 10038,
  WSAEMSGSIZE_ = 10040,
  WSAEAFNOSUPPORT_ = 10047,
  WSAEADDRINUSE_ = 10048,
  WSAEADDRNOTAVAIL_ = 10049,
  WSAENETDOWN_ = 10050,
  WSAENETUNREACH_ = 10051,
  WSAECONNABORTED_ = 10053,
  WSAECONNRESET_ = 10054,
  WSAENOBUFS_ = 10055,
  WSAENOTCONN_ = 10057,
  WSAESHUTDOWN_ = 10058,
  WSAETIMEDOUT_ = 10060,
  WSAECONNREFUSED_ = 10061,
  WSAEHOSTUNREACH_ = 10065,
  WSANOTINITIALISED_ = 10093,
  WSAHOST_NOT_FOUND_ = 11001,
  WSANO_DATA_ = 11004,
};

// WSAStartup with the version major.minor, and WSACleanup.
bool winsock_start_version(u8 major, u8 minor);
void winsock_cleanup();

// socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) and socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
// invalid_socket on failure.
Socket tcp_socket();
Socket udp_socket();
// Addresses are IPv4 numbers with the first octet most significant; ports are host numbers.
bool socket_connect(Socket s, u32 address, u16 port);  // blocking
// Connect on a non-blocking socket, waiting at most timeout_ms for it to complete; a connect
// still under way then fails with WSAETIMEDOUT, a refused one with the system's error.
bool socket_connect_within(Socket s, u32 address, u16 port, u32 timeout_ms);
bool socket_bind(Socket s, u32 address, u16 port);
// SO_KEEPALIVE with the probes' timing (SIO_KEEPALIVE_VALS): the first probe after idle_ms
// without traffic, then one every interval_ms; Windows (Vista and later) gives up after 10
// unanswered probes, which the stand-in models (TCP_KEEPCNT).
bool socket_keepalive(Socket s, u32 idle_ms, u32 interval_ms);
// ioctlsocket FIONBIO: send and recv move what the socket takes or holds at once, else fail
// with WSAEWOULDBLOCK.
bool socket_set_nonblocking(Socket s, bool nonblocking);
// send / recv with flags 0: the bytes moved, 0 (recv: the peer closed), or -1 (SOCKET_ERROR).
int socket_send(Socket s, const void* data, int length);
int socket_recv(Socket s, void* out, int length);
int socket_send_to(Socket s, const void* data, int length, u32 address, u16 port);
int socket_recv_from(Socket s, void* out, int length);
// select on the single socket: 1 ready, 0 time-out, -1 failure (error in socket_last_error).
int socket_wait_writable(Socket s, u32 timeout_ms);
int socket_wait_readable(Socket s, u32 timeout_ms);
void socket_close(Socket s);  // closesocket

// WSAGetLastError / WSASetLastError: per thread.
u32 socket_last_error();
void socket_set_last_error(u32 code);

// gethostbyname: the first IPv4 address of a host name (or dotted address).
bool resolve_host(const char* name, u32* address);

// FormatMessageA with FORMAT_MESSAGE_FROM_SYSTEM: the system's text for an error code without the
// line end (and spaces) the system puts after it, which would break a chat or log line; cut to
// size - 1 characters; false when there is none.
bool system_error_text(u32 code, char* out, u32 size);

// Dotted text of an address ("127.0.0.2"); out holds at least 16 bytes.
void format_ipv4(u32 address, char* out);
// Dotted text to an address; false unless it is exactly four decimal octets.
bool parse_ipv4(const char* text, u32* address);

}  // namespace plat
