#include "core/md5_text.h"

#include "platform/digest.h"

bool md5_text(const void* data, u32 size, char out[md5_text_size]) {
  static const char digits[] = "0123456789abcdef";
  u8 digest[16];
  out[0] = '\0';
  if (!plat::md5_digest(data, size, digest)) return false;
  for (int i = 0; i < 16; ++i) {
    out[2 * i] = digits[digest[i] >> 4];
    out[2 * i + 1] = digits[digest[i] & 0x0F];
  }
  out[32] = '\0';
  return true;
}
