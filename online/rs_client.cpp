#include "online/rs_client.h"

#include <cstring>

#include "core/print.h"
#include "core/text.h"
#include "online/keepalive.h"
#include "online/servers.h"
#include "platform/platform.h"
#include "replay/rwt_integrity.h"

plat::Socket rs_socket = plat::invalid_socket;

namespace {

// The ladder's send wait: a server that stops reading fills the buffers, and the pass then
// gives up on the send rather than wait for room.
constexpr u32 send_wait_ms = 3000;
constexpr u32 connect_wait_ms = 5000;

void rs_disconnect() {
  plat::socket_close(rs_socket);
  rs_socket = plat::invalid_socket;
}

bool rs_connect() {
  plat::Socket s = plat::tcp_socket();
  if (s == plat::invalid_socket) {
    chat_print(PRINT_ERROR, "[RS] Failed to create socket");
    return false;
  }
  rs_socket = s;
  // Non-blocking from the start: the connect, like every send, waits a bounded time.
  if (!plat::socket_set_nonblocking(s, true) || !plat::socket_connect_within(s, servers.rusrv, rs_port, connect_wait_ms)) {
    chat_print(PRINT_ERROR, "[RS] Failed to connect to server");
    rs_disconnect();
    return false;
  }
  if (!plat::socket_keepalive(s, keepalive_idle_ms, keepalive_interval_ms)) {
    chat_print(PRINT_ERROR, "Failed to set Keepalive on socket");
    rs_disconnect();
    return false;
  }
  return true;
}

}  // namespace

RsNickPacket rs_nick_packet(const char* name, u32 timestamp) {
  RsNickPacket packet{};
  copy_text(packet.nick, sizeof packet.nick, name);
  u32 sum = 0;
  for (const char* c = packet.nick; *c != '\0'; ++c) sum += static_cast<u32>(static_cast<i32>(static_cast<i8>(*c)));
  packet.timestamp = timestamp;
  packet.check = timestamp - sum;
  return packet;
}

void rs_nick_packet_bytes(const RsNickPacket& packet, u8 out[rs_nick_packet_size]) {
  std::memcpy(out, packet.nick, sizeof packet.nick);
  store_le32(out + 32, packet.timestamp);
  store_le32(out + 36, packet.check);
}

void rs_step(const char* account_name) {
  if (rs_socket == plat::invalid_socket && !rs_connect()) return;
  u8 bytes[rs_nick_packet_size];
  rs_nick_packet_bytes(rs_nick_packet(account_name, plat::calendar_seconds()), bytes);
  // One send call once there is room; a short send would leave the server out of step with the
  // 40-byte packets, so it counts as a failure too and the next pass starts on a fresh
  // connection.
  if (plat::socket_wait_writable(rs_socket, send_wait_ms) != 1 ||
      plat::socket_send(rs_socket, bytes, sizeof bytes) != static_cast<int>(sizeof bytes)) {
    chat_print(PRINT_ERROR, "[RS] Failed to send nick packet.");
    rs_disconnect();
  }
}
