// The ladder's login: connect, log in, learn whether a WGTour session was granted, and take
// the account the server registered for a new player.
#include <cstring>

#include "core/game_access.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "core/text.h"
#include "online/launcher_thread.h"
#include "online/wgt_packets.h"
#include "online/wgt_session.h"
#include "ui/tray_menu.h"

namespace {

constexpr u32 connected_pause_ms = 500;
constexpr std::size_t bnet_line_size = 250;

bool quiet() { return wgt_session.quiet != 0; }

// The end of a failed login: the lock goes back with its holder's name, which the disconnect
// message names as the segment.
int disconnect() {
  wgt_lock_release(true);
  wgt_fail_disconnect();
  return 0;
}

// A failed transfer or a refusal: the error and the message (unless quiet), then the end.
int fail(const char* message) {
  wgt_session.last_error = plat::socket_last_error();
  if (!quiet()) chat_print(PRINT_ERROR, "%s", message);
  return disconnect();
}

// A NUL-padded text of the wire; false when it fills its field without a terminator.
bool wire_text(const char* field, std::size_t size, char* out) {
  if (std::memchr(field, '\0', size) == nullptr) return false;
  copy_text(out, size, field);
  return true;
}

// The account the server created. The player sees the password once, on the screen and in
// the Battle.net list; the debug log and the window's log pane never hold it.
void announce_registration(const char* user, const char* password) {
  char line[512];
  format_text(line, sizeof line, "[WGT] You have been registered to WGTour, username '%s', password '%s'.", user,
              password);
  chat_show(PRINT_ERROR, line);
  if (log_enabled != 0) {
    format_text(line, sizeof line,
                "[WGT] You have been registered to WGTour, username '%s'; the password was shown once on screen.",
                user);
    debug_log_write(line);
  }
  char bnet_line[bnet_line_size];
  bnet_chat_append("Account registered in WGTour");
  format_text(bnet_line, sizeof bnet_line, "Username: '%s' | Password '%s'", user, password);
  bnet_chat_append(bnet_line);
  bnet_chat_append("The username is also in velkor-debug.txt,");
  bnet_chat_append("the password is not: note it now.");
}

}  // namespace

int wgt_login() {
  wgt_lock_acquire("login");
  InitPacket init{};
  init.command = WGT_COMMAND_LOGIN;
  init.sequence = wgt_session.sequence;
  if (!wgt_send_all(&init, sizeof init)) return fail("[WGT] Failed to send init packet.");

  ++wgt_session.lock_stage;
  LoginPacket login{};
  login.wants_wgtour =
      launcher_enabled != 0 && wgtour_login_switch != 0 && !quiet() && on_europe != 0 ? 1u : 0u;
  login.realm_address = realm_detect();
  login.client_version = WGT_CLIENT_VERSION;

  wgt_session.logged_in = 0;
  const char* account = bnet_account_name();
  if (account == nullptr) {
    wgt_session.last_error = plat::socket_last_error();
    if (!quiet()) chat_print(PRINT_CRITICAL, "[WGT] Unable to read Battle.Net login");
    return disconnect();
  }
  copy_text(login.account, sizeof login.account, account);
  if (!wgt_send_all(&login, sizeof login)) return fail("[WGT] Failed to send login command packet.");

  ++wgt_session.lock_stage;
  wgt_session.wgtour_session = 0;
  char reply[wgt_reply_size];
  if (!wgt_recv_all(reply, sizeof reply)) return fail("[WGT] Failed to receive server response.");

  ++wgt_session.lock_stage;
  if (std::memcmp(reply, "ERR", 3) == 0) return fail("[WGT] Login failed.");
  if (std::memcmp(reply, "OLD", 3) == 0) {
    wgt_session.last_error = plat::socket_last_error();
    if (!quiet())
      chat_print(PRINT_CRITICAL,
                 "[WGT] You have an outdated version of the launcher. Please download the newest version");
    return disconnect();
  }
  if (std::memcmp(reply, "NEW", 3) == 0) {
    char user_field[wgt_new_text_size], password_field[wgt_new_text_size];
    char user[wgt_new_text_size], password[wgt_new_text_size];
    // Both texts come NUL-padded; one that fills its field is no valid reply.
    if (!wgt_recv_all(user_field, sizeof user_field) || !wgt_recv_all(password_field, sizeof password_field) ||
        !wire_text(user_field, sizeof user_field, user) || !wire_text(password_field, sizeof password_field, password)) {
      wgt_session.last_error = plat::socket_last_error();
      chat_print(PRINT_ERROR, "[WGT] Unable to retrieve new player information");
      return disconnect();
    }
    announce_registration(user, password);
  }

  // The key follows when the client asked for a WGTour session.
  if (login.wants_wgtour != 0) {
    char key[wgt_session_key_size];
    if (!wgt_recv_all(key, sizeof key)) return fail("[WGT] Failed to receive server response.");
    wgt_session.session_key = wgt_session_key_value(key);
    wgt_session.wgtour_session = 1;
  } else {
    wgt_session.session_key = 1;  // no WGTour session
  }
  wgt_session.sequence = 1;
  wgt_session.logged_in = 1;
  wgt_lock_release(false);
  return 1;
}

void wgt_login_sequence() {
  if (wgt_session.logged_in != 0) return;
  if (!wgt_connect()) {
    if (!quiet()) chat_print(PRINT_ERROR, "Connection to server failed");
    launcher_disable();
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
