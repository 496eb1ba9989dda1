#include "online/im_bridge.h"

#include <cstring>

#include "core/plugin_state.h"
#include "core/print.h"
#include "core/text.h"
#include "platform/net.h"
#include "state/match_state.h"

namespace {

constexpr u32 loopback = 0x7F000001;  // 127.0.0.1
constexpr std::size_t shown_max = 80;  // during a game, then ".."
constexpr char miranda_window_class[] = "IM2VK";
constexpr std::size_t logged_size = 256;

// Receives and shows datagrams until a receive fails.
void listen_on(plat::Socket socket) {
  char* datagram = static_cast<char*>(plat::heap_alloc(im_datagram_max + 1));
  if (datagram == nullptr) return;
  for (;;) {
    int received = plat::socket_recv_from(socket, datagram, im_datagram_max);
    // A longer datagram fills the buffer (and WinSock says so): its first part is shown, and
    // the bridge stays up.
    if (received < 0 && plat::socket_last_error() == plat::WSAEMSGSIZE_) received = im_datagram_max;
    if (received < 0) break;
    im_datagram_show(datagram, received);
  }
  plat::heap_free(datagram);
}

// A send that fails says so in the chat area and the log, not in a box: the i command runs on
// the game's thread, which a box would hold during a game. error: WinSock's code, 0 for none.
void send_failed(const char* reason, u32 error) {
  if (error != 0) chat_print(PRINT_ERROR, "Message not sent to Miranda: %s (WinSock error %u)", reason, static_cast<unsigned>(error));
  else chat_print(PRINT_ERROR, "Message not sent to Miranda: %s", reason);
}

}  // namespace

void im_datagram_show(char* buffer, int received) {
  if (received < 0) received = 0;
  if (received > im_datagram_max) received = im_datagram_max;
  buffer[received] = '\0';  // the sender's terminator is not relied on
  // The game's thread writes the flags while this thread reads them.
  if ((match_flag(match.is_live_game) != 0 || match_flag(match.is_replay) != 0) && std::strlen(buffer) > shown_max)
    std::memcpy(buffer + shown_max, "..", 3);
  // Another program's text must neither forge lines in the debug log nor break the chat's
  // lines: the log gets its control bytes escaped, the screen its line breaks as spaces (the
  // game's colour codes stay). The text is never a format.
  if (log_enabled != 0) {
    char logged[logged_size];
    text_escape_controls(logged, sizeof logged, buffer);
    debug_log_write(logged);
  }
  text_unbreak(buffer);
  chat_show_outside(buffer);
}

unsigned PLAT_CALLBACK im_listener_thread(void*) {
  if (!plat::winsock_start_version(1, 1)) return 0;
  plat::Socket socket = plat::udp_socket();
  // Another listener (another game on this machine) may hold the port: this one then ends.
  if (socket != plat::invalid_socket && plat::socket_bind(socket, loopback, im_listen_port)) listen_on(socket);
  if (socket != plat::invalid_socket) plat::socket_close(socket);
  plat::winsock_cleanup();
  return 0;
}

void im_send(const char* text) {
  if (plat::window_find(miranda_window_class, nullptr) == nullptr) {
    chat_print(PRINT_INFO, "Miranda plugin was not found.");
    return;
  }
  if (!plat::winsock_start_version(1, 1)) {
    send_failed("Could not open Windows connection.", 0);
    return;
  }
  // The socket stays unbound: the send binds it to a free port of the address that reaches
  // 127.0.0.1. Binding it to the host name's address would serve nothing, and fails where the
  // name does not resolve.
  plat::Socket socket = plat::udp_socket();
  if (socket == plat::invalid_socket) {
    send_failed("Could not create socket.", plat::socket_last_error());
  } else {
    int length = static_cast<int>(std::strlen(text) + 1);  // the terminator goes too
    if (plat::socket_send_to(socket, text, length, loopback, im_send_port) != length)
      send_failed("Error transmitting data.", plat::socket_last_error());
  }
  if (socket != plat::invalid_socket) plat::socket_close(socket);
  plat::winsock_cleanup();
}
