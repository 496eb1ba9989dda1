// The player request: what the ladder knows about another player (the verification thread of
// the lobby asks it).
#include <cstring>

#include "core/print.h"
#include "core/text.h"
#include "online/wgt_packets.h"
#include "online/wgt_session.h"
#include "platform/platform.h"

namespace {

u32 fail(u32 level, const char* message) {
  wgt_session.last_error = plat::socket_last_error();
  chat_print(level, "%s", message);
  wgt_lock_release(true);
  wgt_fail_disconnect();
  return 0;
}

}  // namespace

u32 wgt_request_player(const char* name) {
  if (name == nullptr || !plat::memory_readable(name, wgt_player_name_size) || wgt_session.logged_in == 0) return 0;
  char field[wgt_player_name_size] = {};
  copy_text(field, wgt_player_name_max + 1, name);

  wgt_lock_acquire("requestPlayer");
  InitPacket init{};
  init.command = WGT_COMMAND_PLAYER_REQUEST;
  init.sequence = wgt_session.sequence;
  if (!wgt_auth_text(wgt_session.session_key, wgt_session.sequence, init.auth)) {
    // Nothing was sent: the session stays as it is.
    chat_print(PRINT_ERROR, "[WGT] No MD5 digest on this system - player request not sent.");
    wgt_lock_release(false);
    return 0;
  }
  // A reply nobody asked for (a session key the login did not want) would be taken for this
  // answer and put every later one out of step.
  wgt_discard_pending();
  if (!wgt_send_all(&init, sizeof init)) return fail(PRINT_ERROR, "Failed to send init packet.");
  ++wgt_session.lock_stage;
  if (!wgt_send_all(field, sizeof field)) return fail(PRINT_ERROR, "Failed to send player request packet.");
  ++wgt_session.lock_stage;
  u32 answer = 0;
  if (!wgt_recv_all(&answer, sizeof answer))
    return fail(PRINT_LOG, "Failure receiving data from server - player request.");
  ++wgt_session.sequence;
  wgt_lock_release(false);
  return answer;
}
