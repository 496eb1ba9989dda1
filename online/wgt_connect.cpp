// The ladder connection's connect and the common end of a broken connection: both switch the
// launcher off when they fail, so they sit above the session's lock and transfers, which the
// switch's own logout uses.
#include "core/print.h"
#include "online/keepalive.h"
#include "online/ladder_switch.h"
#include "online/servers.h"
#include "online/wgt_session.h"

namespace {

constexpr u32 connect_wait_ms = 5000;

bool quiet() { return wgt_session.quiet != 0; }

}  // namespace

bool wgt_connect() {
  // The connect runs outside the lock and waits a bounded time: a host that does not answer
  // must not hold the menu's Disable Launcher, a log-out or the exit behind the lock.
  plat::Socket s = plat::tcp_socket();
  bool connected = s != plat::invalid_socket && plat::socket_set_nonblocking(s, true) &&
                   plat::socket_connect_within(s, servers.ladder, wgt_port, connect_wait_ms);
  wgt_lock_acquire("connect");
  // A socket still recorded from a failed attempt (its launcher could not be disabled during
  // a game) is closed, not lost.
  plat::Socket previous = wgt_session.socket.exchange(s);
  if (previous != plat::invalid_socket) plat::socket_close(previous);
  if (s == plat::invalid_socket) {
    if (!quiet()) chat_print(PRINT_ERROR, "[WGT] Failed to create socket");
    wgt_lock_release(false);
    launcher_disable();
    return false;
  }
  ++wgt_session.lock_stage;
  if (!connected) {
    if (!quiet()) chat_print(PRINT_ERROR, "[WGT] Failed to connect to server");
    wgt_lock_release(false);
    launcher_disable();  // its logout closes the socket
    return false;
  }
  ++wgt_session.lock_stage;
  // The transfers wait for readiness themselves on the non-blocking socket; a send or receive
  // never blocks beyond it (a peer that stops reading must not hold the thread, and the lock,
  // for ever).
  if (!plat::socket_keepalive(s, keepalive_idle_ms, keepalive_interval_ms)) {
    if (!quiet()) chat_print(PRINT_ERROR, "[WGT] Failed to set Keepalive on socket");
    wgt_lock_release(false);
    wgt_logout();
    launcher_disable();
    return false;
  }
  wgt_lock_release(false);
  return true;
}

void wgt_fail_disconnect() {
  u32 error = wgt_session.last_error;
  char segment[sizeof wgt_session.lock_holder];
  wgt_lock_holder(segment);
  char text[512];
  if (plat::system_error_text(error, text, sizeof text)) {
    if (!quiet()) chat_print(PRINT_ERROR, "[WGT] Disconnected from server, error '%s', segment %s", text, segment);
  } else if (!quiet()) {
    chat_print(PRINT_ERROR, "[WGT] Disconnected from server, error code %d, segment %s", static_cast<int>(error), segment);
  }
  wgt_logout();
  if (!quiet()) chat_print(PRINT_ERROR, "[WGT] Launcher is now disabled. Please relog to reenable it.");
  launcher_disable();
}
