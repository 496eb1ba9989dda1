#include "online/pgt_client.h"

#include <cstdlib>
#include <cstring>

#include "core/game_access.h"
#include "core/print.h"
#include "core/text.h"
#include "online/servers.h"
#include "platform/platform.h"

u8 pgt_connected = 0;
u8 pgt_given_up = 0;
u8 pgt_nick_sent = 0;
plat::Socket pgt_socket = plat::invalid_socket;
char pgt_message[64];

namespace {

constexpr u32 wait_ms = 1000;
// A server that sends nothing for this many waits in a row is taken as gone; so is every wait
// once the player has left Battle.net (the launcher thread is wanted back then).
constexpr u32 recv_waits_max = 10;
// The socket does not block; a packet that finds no room for this many waits is a failed send
// (a server that stops reading must not hold the launcher thread either).
constexpr u32 send_waits_max = 3;
constexpr u32 connect_wait_ms = 5000;
// The acknowledgement of the access word must come among this many packets and within this
// time: a server that sends other packets without end would keep the handshake for ever.
constexpr u32 ack_packets_max = 32;
constexpr u32 ack_wait_ms = 10000;
constexpr char version_text[] = "Version 1.7.2";
constexpr char check_text[] = "Im here";
constexpr char recv_error[] = "Cant recv packet";

void pgt_print(u32 level, const char* text) { chat_print(level, "[PGT] %s", text); }

void drop_socket() {
  if (pgt_socket != plat::invalid_socket) plat::socket_close(pgt_socket);
  pgt_socket = plat::invalid_socket;
}

// A failed step of the handshake: its text, and no connection left.
int connect_failed(u32 level, const char* text) {
  pgt_print(level, text);
  drop_socket();
  return -1;
}

// 1 writable, 0 a time-out (the caller counts them), -1 a failed wait (printed; no connection).
int wait_writable() {
  int ready = plat::socket_wait_writable(pgt_socket, wait_ms);
  if (ready >= 0) return ready;
  copy_text(pgt_message, sizeof pgt_message, recv_error);
  pgt_print(PRINT_ERROR, pgt_message);
  drop_socket();
  return -1;
}

int send_failed() {
  pgt_print(PRINT_ERROR, "could not send packet");
  drop_socket();
  return -1;
}

int recv_failed() {
  copy_text(pgt_message, sizeof pgt_message, recv_error);
  return -1;
}

}  // namespace

int pgt_send(u8 type, const void* payload, u32 length) {
  if (pgt_socket == plat::invalid_socket) {
    pgt_print(PRINT_ERROR, "sockect is NULL");
    return -1;
  }
  u8 mask[pgt_payload_size];
  for (u8& byte : mask) byte = static_cast<u8>(std::rand() & 0xFF);
  PgtPacket packet = pgt_packet_make(type, payload, length, mask);
  const u8* bytes = reinterpret_cast<const u8*>(&packet);
  u32 sent = 0;
  u32 full_waits = 0;
  while (sent < pgt_packet_size) {
    int ready = wait_writable();
    if (ready < 0) return -1;
    int moved = ready == 0 ? -1 : plat::socket_send(pgt_socket, bytes + sent, static_cast<int>(pgt_packet_size - sent));
    bool no_room = ready == 0 || (moved < 0 && plat::socket_last_error() == plat::WSAEWOULDBLOCK_);
    if (no_room) {
      if (++full_waits >= send_waits_max) return send_failed();
      continue;
    }
    if (moved <= 0) return send_failed();
    sent += static_cast<u32>(moved);
  }
  return 0;
}

int pgt_recv(PgtPacket* packet) {
  if (pgt_socket == plat::invalid_socket) return -1;
  std::memset(packet, 0, sizeof *packet);
  u8* bytes = reinterpret_cast<u8*>(packet);
  u32 got = 0;
  u32 idle_waits = 0;
  while (got < pgt_packet_size) {
    int ready = plat::socket_wait_readable(pgt_socket, wait_ms);
    if (ready < 0) return recv_failed();
    if (ready == 0) {
      if (++idle_waits >= recv_waits_max || !battle_snp_loaded()) return recv_failed();
      continue;
    }
    idle_waits = 0;
    int moved = plat::socket_recv(pgt_socket, bytes + got, static_cast<int>(pgt_packet_size - got));
    if (moved <= 0) return recv_failed();
    got += static_cast<u32>(moved);
  }
  return pgt_server_message(*packet, pgt_message, sizeof pgt_message) ? -2 : 0;
}

int pgt_connect() {
  plat::Socket s = plat::tcp_socket();
  if (s == plat::invalid_socket) {
    pgt_print(PRINT_ERROR, "Socket create error");
    return -1;
  }
  pgt_socket = s;
  u32 address = 0;
  if (!plat::resolve_host(servers.pgt, &address))
    return connect_failed(PRINT_ERROR, "Could not connect. Please verify your internet connection");
  // Non-blocking from the start: the connect and every transfer wait a bounded time.
  if (!plat::socket_set_nonblocking(s, true) || !plat::socket_connect_within(s, address, pgt_port, connect_wait_ms))
    return connect_failed(PRINT_ERROR, "connect error");
  if (plat::socket_send(s, "2", 1) != 1) return connect_failed(PRINT_ERROR, "send error");

  PgtPacket reply;
  if (pgt_send(PGT_VERSION, version_text, sizeof version_text - 1) != 0) return connect_failed(PRINT_ERROR, "Net error");
  int received = pgt_recv(&reply);
  if (received == -1) return connect_failed(PRINT_ERROR, "Net error");
  // A server message in place of the version's answer ends the handshake like a later one.
  if (received == -2) return connect_failed(PRINT_INFO, pgt_message);
  pgt_print(PRINT_INFO, "Connection established");

  // The word goes with its terminator, so it is cut to 19 characters.
  char word[pgt_payload_size];
  u32 word_length = static_cast<u32>(copy_text(word, sizeof word, servers.pgt_access_word)) + 1;
  if (pgt_send(PGT_ACCESS_WORD, word, word_length) != 0) return connect_failed(PRINT_ERROR, "Send error");
  u32 started = plat::tick_count();
  for (u32 packets = 1;; ++packets) {
    bool too_long = packets > ack_packets_max || plat::tick_count() - started > ack_wait_ms;
    if ((too_long ? recv_failed() : pgt_recv(&reply)) != 0) return connect_failed(PRINT_INFO, pgt_message);
    if (reply.type == PGT_VERSION) break;
  }

  pgt_connected = 1;
  return 0;
}

void pgt_battle_net_left() {
  pgt_close();
  pgt_given_up = 0;
}

void pgt_close() {
  drop_socket();
  pgt_connected = 0;
  pgt_nick_sent = 0;
}

void pgt_step() {
  if (pgt_given_up != 0) return;
  // The name is copied right before each use: the handshake takes seconds, and battle.snp (the
  // name's home) goes if the player leaves Battle.net meanwhile.
  char name[pgt_payload_size + 1];
  if (pgt_connected == 0) {
    if (!bnet_account_name_copy(name, sizeof name) || name[0] == '\0') return;
    if (pgt_connect() != 0) {
      pgt_print(PRINT_ERROR, "Unable to connect to Bnet-X");
      return;
    }
  }
  if (pgt_nick_sent == 0) {
    if (!bnet_account_name_copy(name, sizeof name) || name[0] == '\0' ||
        pgt_send(PGT_NAME, name, static_cast<u32>(std::strlen(name))) != 0) {
      pgt_print(PRINT_ERROR, "Unable to send nickname");
      pgt_close();
      return;
    }
    pgt_nick_sent = 1;
  }
  if (pgt_send(PGT_CHECK, check_text, sizeof check_text - 1) != 0) {
    pgt_print(PRINT_INFO, "Failed to send check packet");
    pgt_close();
    pgt_given_up = 1;
  }
}
