#pragma once
// The bit stream of both compressions: bytes taken least significant bit first. Reading past
// the input gives zero bits and marks the stream as run out, so a decoder checks once an item
// rather than after every bit.
#include "platform/types.h"

struct BitInput {
  const u8* in;
  u32 size;
  u32 at = 0;      // next byte to take
  u32 buffer = 0;  // bits taken but not yet read, the next one lowest
  u32 count = 0;   // how many; below 16 (a symbol's look takes bytes ahead, see read_symbol)
  bool run_out = false;
};

// The next `n` bits (0..16), the first read lowest.
inline u32 read_bits(BitInput& bits, u32 n) {
  while (bits.count < n) {
    if (bits.at == bits.size) {
      bits.run_out = true;
      return 0;
    }
    bits.buffer |= u32{bits.in[bits.at++]} << bits.count;
    bits.count += 8;
  }
  u32 value = bits.buffer & ((1u << n) - 1u);
  bits.buffer >>= n;
  bits.count -= n;
  return value;
}

// Drops the rest of the byte being read: the next read starts at a byte of the input. Whole
// bytes that a symbol's look took ahead go back to the input.
inline void align_to_byte(BitInput& bits) {
  bits.at -= bits.count / 8;
  bits.buffer = 0;
  bits.count = 0;
}
