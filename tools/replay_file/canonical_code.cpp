#include "tools/replay_file/canonical_code.h"

CodeFit build_canonical_code(CanonicalCode& code, const u8* lengths, u32 symbols) {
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
  return left == 0 ? CodeFit::complete : CodeFit::incomplete;
}

int read_symbol(BitInput& bits, const CanonicalCode& code, bool complemented) {
  // The codes of one length are consecutive numbers from `first`; `index` is where the symbols
  // of that length start.
  int value = 0, first = 0, index = 0;
  const u32 flip = complemented ? 1u : 0u;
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
