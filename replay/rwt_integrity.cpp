#include "replay/rwt_integrity.h"

#include <cstring>

namespace {

u32 hi16(u32 x) { return x >> 16; }
u32 lo16(u32 x) { return x & 0xFFFF; }

// The XOR of the first count little-endian words of bytes. XOR works byte by byte, so the
// words are combined as the machine loads them, eight bytes at a time, and the result is read
// as little-endian at the end.
u32 xor_words(const u8* bytes, u32 count) {
  u64 a = 0, b = 0, c = 0, d = 0;
  u32 i = 0;
  for (; i + 8 <= count; i += 8) {
    u64 chunk[4];
    std::memcpy(chunk, bytes + 4 * static_cast<std::size_t>(i), sizeof chunk);
    a ^= chunk[0];
    b ^= chunk[1];
    c ^= chunk[2];
    d ^= chunk[3];
  }
  u64 folded64 = a ^ b ^ c ^ d;
  u32 halves[2];
  std::memcpy(halves, &folded64, sizeof halves);
  u32 folded = halves[0] ^ halves[1];
  for (; i < count; ++i) {
    u32 word;
    std::memcpy(&word, bytes + 4 * static_cast<std::size_t>(i), sizeof word);
    folded ^= word;
  }
  u8 raw[4];
  std::memcpy(raw, &folded, sizeof raw);
  return load_le32(raw);
}

}  // namespace

u32 load_le32(const u8* b) {
  return static_cast<u32>(b[0]) | static_cast<u32>(b[1]) << 8 | static_cast<u32>(b[2]) << 16 |
         static_cast<u32>(b[3]) << 24;
}

void store_le32(u8* b, u32 value) {
  for (int i = 0; i < 4; ++i) b[i] = static_cast<u8>(value >> (8 * i));
}

IntegrityBlock rwt_integrity_compute(const u8 header[rwt_header_size], const u8* payload, u32 length) {
  u32 w0 = 0x28071982, w1 = 0x52575420, w2 = 0;

  // The header in 25 steps of 5 words: W0 takes H[0..124], W1 H[1..125], W2 H[2..126].
  u32 h[rwt_header_size / 4];
  for (u32 i = 0; i < rwt_header_size / 4; ++i) h[i] = load_le32(header + 4 * i);
  for (u32 n = 0; n <= 120; n += 5) {
    w0 ^= h[n] ^ h[n + 1] ^ h[n + 2] ^ h[n + 3] ^ h[n + 4];
    w1 ^= h[n + 1] ^ h[n + 2] ^ h[n + 3] ^ h[n + 4] ^ h[n + 5];
    w2 ^= h[n + 2] ^ h[n + 3] ^ h[n + 4] ^ h[n + 5] ^ h[n + 6];
  }

  // The payload's whole words P[0..M-1], in steps j = 0..M-4: W0 takes P[0..M-4], W1
  // P[1..M-3], W2 P[2..M-2]. All three are one XOR over P[0..M-2] with two words taken out
  // again, which reads a long payload once.
  u32 m = length / 4;
  if (m >= 4) {
    u32 all = xor_words(payload, m - 1);
    auto p = [payload](u32 j) { return load_le32(payload + 4 * j); };
    w0 ^= all ^ p(m - 3) ^ p(m - 2);
    w1 ^= all ^ p(0) ^ p(m - 2);
    w2 ^= all ^ p(0) ^ p(1);
  }

  u32 t = w0;
  w0 = rwt_end_marker;
  u32 w3 = 0u - t;
  w3 = w3 + 1337 - (hi16(w1) >> 2);
  w2 = w2 + hi16(w1);
  w3 = w3 + lo16(w0);
  w3 = w3 - (hi16(w2) >> 4);
  w3 = (w3 - hi16(w0)) >> 8;
  return IntegrityBlock{{w0, w1, w2, w3}};
}

u32 rwt_header_read(std::FILE* file, u8 header[rwt_header_size], u64 limit) {
  std::memset(header, 0, rwt_header_size);
  std::size_t wanted = limit < rwt_header_size ? static_cast<std::size_t>(limit) : rwt_header_size;
  return static_cast<u32>(std::fread(header, 1, wanted, file));
}

void rwt_integrity_bytes(const IntegrityBlock& block, u8 out[rwt_integrity_size]) {
  for (int i = 0; i < 4; ++i) store_le32(out + 4 * i, block.w[i]);
}
