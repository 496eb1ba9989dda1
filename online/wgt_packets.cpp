#include "online/wgt_packets.h"

#include <cstring>

#include "core/md5_text.h"
#include "core/text.h"

bool wgt_auth_text(u32 session_key, u32 sequence, char auth[64]) {
  std::memset(auth, 0, 64);
  char decimal[16];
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
    if (value > 0xFFFFFFFFu) return 0xFFFFFFFFu;
  }
  return static_cast<u32>(value);
}
