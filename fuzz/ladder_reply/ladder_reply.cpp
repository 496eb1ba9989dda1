// Ladder replies: the server's answer to a login as the ladder client reads it
// (wgt_login_reply_read over the bytes in place of the socket: "ERR", "OLD", "NEW" with the
// new account's two NUL-padded texts, an acceptance, then the session key when one was asked
// for). The input's first byte says whether the key was asked for (bit 0); the rest is what
// the server sent, a receive failing where it ends. The verdict must match the bytes, the
// account's texts must be the fields' terminated texts, and nothing may be read past the end.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "online/wgt_packets.h"

namespace {

struct Wire {
  const u8* data;
  std::size_t size;
  std::size_t at = 0;
  u32 receives = 0;
};

bool receive(void* buffer, i32 length, void* context) {
  auto* wire = static_cast<Wire*>(context);
  ++wire->receives;
  FUZZ_CHECK(length > 0);
  if (wire->size - wire->at < static_cast<std::size_t>(length)) {
    wire->at = wire->size;  // a short reply: the transfer fails
    return false;
  }
  std::memcpy(buffer, wire->data + wire->at, static_cast<std::size_t>(length));
  wire->at += static_cast<std::size_t>(length);
  return true;
}

u32 stages = 0;

// A field's text: the bytes up to its NUL, which must lie inside the field.
bool field_text_is(const u8* field, const char* text) {
  const void* nul = std::memchr(field, 0, wgt_new_text_size);
  if (nul == nullptr) return false;
  std::size_t length = static_cast<std::size_t>(static_cast<const u8*>(nul) - field);
  return std::strlen(text) == length && std::memcmp(field, text, length) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (size == 0) return 0;
  bool wants_key = (data[0] & 1) != 0;
  Wire wire{data + 1, size - 1};
  stages = 0;
  WgtLoginReply reply = wgt_login_reply_read(wants_key, receive, &wire, [] { ++stages; });

  const u8* bytes = wire.data;
  std::size_t length = wire.size;
  bool head = length >= 3;
  FUZZ_CHECK(stages == (head ? 1u : 0u));
  if (!head) {
    FUZZ_CHECK(reply.answer == WgtLoginAnswer::lost && !reply.registered);
    return 0;
  }
  bool is_new = std::memcmp(bytes, "NEW", 3) == 0;
  if (std::memcmp(bytes, "ERR", 3) == 0) {
    FUZZ_CHECK(reply.answer == WgtLoginAnswer::refused && wire.at == 3);
  } else if (std::memcmp(bytes, "OLD", 3) == 0) {
    FUZZ_CHECK(reply.answer == WgtLoginAnswer::outdated && wire.at == 3);
  } else if (is_new && (length < 3 + 2 * wgt_new_text_size || std::memchr(bytes + 3, 0, wgt_new_text_size) == nullptr ||
                        std::memchr(bytes + 3 + wgt_new_text_size, 0, wgt_new_text_size) == nullptr)) {
    FUZZ_CHECK(reply.answer == WgtLoginAnswer::registration_unreadable && !reply.registered);
    FUZZ_CHECK(reply.user[0] == '\0' && reply.password[0] == '\0');
  } else {
    std::size_t key_at = is_new ? 3 + 2 * wgt_new_text_size : 3;
    FUZZ_CHECK(reply.registered == is_new);
    if (is_new) {
      FUZZ_CHECK(field_text_is(bytes + 3, reply.user));
      FUZZ_CHECK(field_text_is(bytes + 3 + wgt_new_text_size, reply.password));
    } else {
      FUZZ_CHECK(reply.user[0] == '\0' && reply.password[0] == '\0');
    }
    bool key_there = length >= key_at + wgt_session_key_size;
    if (!wants_key) {
      FUZZ_CHECK(reply.answer == WgtLoginAnswer::accepted && reply.session_key == 1 && wire.at == key_at);
    } else if (!key_there) {
      FUZZ_CHECK(reply.answer == WgtLoginAnswer::lost);
    } else {
      FUZZ_CHECK(reply.answer == WgtLoginAnswer::accepted && wire.at == key_at + wgt_session_key_size);
      char key[wgt_session_key_size];
      std::memcpy(key, bytes + key_at, sizeof key);
      FUZZ_CHECK(reply.session_key == wgt_session_key_value(key));
      // Only digits count: a key whose first character is not a blank, sign or digit is 0.
      char first = key[0];
      if (!(first == ' ' || (first >= '\t' && first <= '\r') || first == '+' || (first >= '0' && first <= '9')))
        FUZZ_CHECK(reply.session_key == 0);
    }
  }
  return 0;
}
