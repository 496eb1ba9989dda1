#include "tools/replay_file/crc32.h"

#include <array>

namespace {

// The CRC of each byte value, so that a byte costs one lookup instead of eight shifts.
constexpr std::array<u32, 256> byte_crcs() {
  std::array<u32, 256> table{};
  for (u32 i = 0; i < 256; ++i) {
    u32 crc = i;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    table[i] = crc;
  }
  return table;
}

constexpr std::array<u32, 256> table = byte_crcs();

}  // namespace

u32 crc32_update(u32 crc, const u8* bytes, u32 size) {
  crc = ~crc;
  for (u32 i = 0; i < size; ++i) crc = table[(crc ^ bytes[i]) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}
