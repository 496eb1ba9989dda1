#include "tools/replay_file/crc32.h"

u32 crc32_update(u32 crc, const u8* bytes, u32 size) {
  crc = ~crc;
  for (u32 i = 0; i < size; ++i) {
    crc ^= bytes[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}
