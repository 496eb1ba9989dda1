// The ladder's login: connect, log in, learn whether a WGTour session was granted, and take
// the account the server registered for a new player.
#include <cstring>

#include "core/game_access.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "core/text.h"
#include "online/ladder_switch.h"
#include "online/launcher_thread.h"
#include "online/realm.h"
#include "online/registration_notice.h"
#include "online/wgt_packets.h"
#include "online/wgt_session.h"

namespace {

constexpr u32 connected_pause_ms = 500;
// The login's exchange after the connect (at most 5 s) and its pause: the launcher thread is
// back within 15 s however slowly the server answers.
constexpr u32 login_limit_ms = 9000;

bool quiet() { return wgt_session.quiet != 0; }

// The end of a failed login: the lock goes back with its holder's name, which the disconnect
// message names as the segment.
int disconnect() {
  wgt_lock_release(true);
  wgt_fail_disconnect();
  return 0;
}

// A refusal that retrying cannot mend (an outdated client, no account name): the box, shown
// after the lock is released (a box waits for the player, and nothing may wait behind it), then
// the end; no login is tried again until the player acts.
int hold(const char* box) {
  wgt_session.last_error = plat::socket_last_error();
  wgt_session.login_held = 1;
  wgt_lock_release(true);
  if (!quiet()) chat_print(PRINT_CRITICAL, "%s", box);
  wgt_fail_disconnect();
  return 0;
}

// A failed transfer or a refusal: the error and the message (unless quiet), then the end.
int fail(const char* message) {
  wgt_session.last_error = plat::socket_last_error();
  if (!quiet()) chat_print(PRINT_ERROR, "%s", message);
  return disconnect();
}

}  // namespace

int wgt_login() {
  wgt_lock_acquire("login");
  WgtExchangeLimit limit(login_limit_ms);
  InitPacket init{};
  init.command = WGT_COMMAND_LOGIN;
  init.sequence = wgt_session.sequence;
  if (!wgt_send_all(&init, sizeof init)) return fail("[WGT] Failed to send init packet.");

  ++wgt_session.lock_stage;
  LoginPacket login{};
  login.wants_wgtour =
      launcher_enabled != 0 && wgtour_login_switch != 0 && !quiet() && realm_on_europe() ? 1u : 0u;
  login.realm_address = realm_detect();
  login.client_version = WGT_CLIENT_VERSION;

  wgt_session.logged_in = 0;
  if (!bnet_account_name_copy(login.account, sizeof login.account)) return hold("[WGT] Unable to read Battle.Net login");
  if (!wgt_send_all(&login, sizeof login)) return fail("[WGT] Failed to send login command packet.");

  ++wgt_session.lock_stage;
  wgt_session.wgtour_session = 0;
  WgtLoginReply reply = wgt_login_reply_read(
      login.wants_wgtour != 0, [](void* buffer, i32 length, void*) { return wgt_recv_all(buffer, length); }, nullptr,
      [] { ++wgt_session.lock_stage; });
  if (reply.registered) registration_notice(reply.user, reply.password);
  std::memset(reply.password, 0, sizeof reply.password);  // kept, if at all, by the notice only
  switch (reply.answer) {
    case WgtLoginAnswer::lost:
      return fail("[WGT] Failed to receive server response.");
    case WgtLoginAnswer::refused:
      return fail("[WGT] Login failed.");
    case WgtLoginAnswer::outdated:
      return hold("[WGT] You have an outdated version of the launcher. Please download the newest version");
    case WgtLoginAnswer::registration_unreadable:
      wgt_session.last_error = plat::socket_last_error();
      chat_print(PRINT_ERROR, "[WGT] Unable to retrieve new player information");
      return disconnect();
    case WgtLoginAnswer::accepted:
      break;
  }
  wgt_session.session_key = reply.session_key;
  wgt_session.wgtour_session = login.wants_wgtour != 0 ? 1 : 0;
  wgt_session.sequence = 1;
  wgt_session.logged_in = 1;
  wgt_lock_release(false);
  return 1;
}

void wgt_login_sequence() {
  if (wgt_session.logged_in != 0 || wgt_session.login_held != 0) return;
  if (!wgt_connect()) {
    if (!quiet()) chat_print(PRINT_ERROR, "Connection to server failed");
    launcher_disable();
    return;
  }
  // Disabled from the menu while the connect was under way (outside the lock): no login.
  if (launcher_enabled == 0) {
    wgt_logout();
    return;
  }
  if (!quiet()) chat_print(PRINT_ERROR, "Connected to server");
  plat::sleep_ms(connected_pause_ms);
  if (wgt_login() != 0) {
    if (wgt_session.wgtour_session != 0)
      chat_print(PRINT_ERROR, "[WGT] Login successful");
    else if (!quiet())
      chat_print(PRINT_ERROR, "Login successful");
  } else {
    if (!quiet()) chat_print(PRINT_ERROR, "Login to server failed");
    launcher_disable();
  }
}
