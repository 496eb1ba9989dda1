#include "tools/replay_file/canonical_code.h"

CodeFit build_canonical_code(CanonicalCode& code, const u8* lengths, u32 symbols, bool complemented) {
  code.complemented = complemented;
  for (u16& fast : code.fast) fast = 0;
  for (u16& count : code.count) count = 0;
  for (u32 s = 0; s < symbols; ++s) ++code.count[lengths[s]];
  // Room left for codes of each length, from one bit string of length 0.
  int left = 1;
  for (u32 length = 1; length <= canonical_max_length; ++length) {
    left = left * 2 - code.count[length];
    if (left < 0) return CodeFit::oversubscribed;
  }
  // Where each length's symbols start in code order.
  u16 start[canonical_max_length + 2] = {};
  for (u32 length = 1; length <= canonical_max_length; ++length)
    start[length + 1] = static_cast<u16>(start[length] + code.count[length]);
  for (u32 s = 0; s < symbols; ++s)
    if (lengths[s] != 0) code.symbol[start[lengths[s]]++] = static_cast<u16>(s);
  // The short codes into the look-up table: a code of `length` bits, first bit highest, is the
  // stream's low `length` bits reversed; every value of the bits after it leads to it.
  u32 value = 0, index = 0;
  for (u32 length = 1; length <= canonical_fast_bits; ++length) {
    for (u32 i = 0; i < code.count[length]; ++i, ++value, ++index) {
      u32 stream = 0;
      for (u32 bit = 0; bit < length; ++bit) stream |= ((value >> (length - 1 - bit)) & 1u) << bit;
      if (complemented) stream ^= (1u << length) - 1u;
      for (u32 rest = 0; rest < (1u << (canonical_fast_bits - length)); ++rest)
        code.fast[stream | rest << length] = static_cast<u16>(code.symbol[index] | length << 12);
    }
    value <<= 1;
  }
  return left == 0 ? CodeFit::complete : CodeFit::incomplete;
}

int read_symbol(BitInput& bits, const CanonicalCode& code) {
  // Enough bits for a look, where the input has them.
  while (bits.count < canonical_fast_bits && bits.at < bits.size) {
    bits.buffer |= u32{bits.in[bits.at++]} << bits.count;
    bits.count += 8;
  }
  if (bits.count >= canonical_fast_bits) {
    u16 fast = code.fast[bits.buffer & ((1u << canonical_fast_bits) - 1u)];
    if (fast != 0) {
      read_bits(bits, fast >> 12);
      return fast & 0x0FFF;
    }
  }
  // The codes of one length are consecutive numbers from `first`; `index` is where the symbols
  // of that length start.
  int value = 0, first = 0, index = 0;
  const u32 flip = code.complemented ? 1u : 0u;
  for (u32 length = 1; length <= canonical_max_length; ++length) {
    value |= static_cast<int>(read_bits(bits, 1) ^ flip);
    int count = code.count[length];
    if (value < first + count) return code.symbol[index + value - first];
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return -1;
}
