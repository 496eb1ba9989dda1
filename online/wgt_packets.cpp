/*
 * Builds the player request's auth text and parses the server's answer to a login.
 * wgt_login_reply_read takes every byte through the caller's receive function, so the same parsing
 * serves the session socket or bytes in memory. It turns the session key's text into a number with
 * wgt_session_key_value.
 */
#include "online/wgt_packets.h"

#include <cstring>

#include "core/md5_text.h"
#include "core/text.h"

bool wgt_auth_text(u32 session_key, u32 sequence, char auth[64]) {
  // Zero-filled first, so the bytes after the digest text are zero.
  std::memset(auth, 0, 64);
  char decimal[16];
  // The sum wraps at 32 bits before formatting: key 5 and sequence 1 give "13".
  format_text(decimal, sizeof decimal, "%u", static_cast<unsigned>(session_key + sequence + 7u));
  return md5_text(decimal, static_cast<u32>(std::strlen(decimal)), auth);
}

u32 wgt_session_key_value(const char text[wgt_session_key_size]) {
  int at = 0;
  while (at < wgt_session_key_size && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  if (at < wgt_session_key_size && text[at] == '+') ++at;
  u64 value = 0;
  for (; at < wgt_session_key_size && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + static_cast<u64>(text[at] - '0');
    // Checked after each digit, so a number over 4294967295 clamps to it at once. Parsing stops at
    // the first non-digit: "12ab" gives 12.
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<u32>(value);
}

namespace {

// A NUL-padded text of the wire; false when it fills its field without a terminator.
bool wire_text(const char* field, std::size_t size, char* out) {
  if (std::memchr(field, '\0', size) == nullptr) return false;
  copy_text(out, size, field);
  return true;
}

}  // namespace

WgtLoginReply wgt_login_reply_read(bool wants_key, WgtReceive receive, void* context, void (*stage)()) {
  WgtLoginReply reply;
  char head[wgt_reply_size];
  // Each early return keeps the default answer, lost.
  if (!receive(head, sizeof head, context)) return reply;
  if (stage != nullptr) stage();
  if (std::memcmp(head, "ERR", 3) == 0) {
    reply.answer = WgtLoginAnswer::refused;
    return reply;
  }
  if (std::memcmp(head, "OLD", 3) == 0) {
    reply.answer = WgtLoginAnswer::outdated;
    return reply;
  }
  if (std::memcmp(head, "NEW", 3) == 0) {
    char user_field[wgt_new_text_size], password_field[wgt_new_text_size];
    // Both texts come NUL-padded; one that fills its field is no valid reply.
    if (!receive(user_field, sizeof user_field, context) || !receive(password_field, sizeof password_field, context) ||
        !wire_text(user_field, sizeof user_field, reply.user) ||
        !wire_text(password_field, sizeof password_field, reply.password)) {
      reply.user[0] = reply.password[0] = '\0';
      reply.answer = WgtLoginAnswer::registration_unreadable;
      return reply;
    }
    reply.registered = true;
  }
  // Without a requested key, session_key keeps its default of 1.
  if (wants_key) {
    char key[wgt_session_key_size];
    if (!receive(key, sizeof key, context)) return reply;  // lost
    reply.session_key = wgt_session_key_value(key);
  }
  reply.answer = WgtLoginAnswer::accepted;
  return reply;
}
