// PKWARE's implode format: two header bytes (literal mode, dictionary size), then items read
// from a least-significant-bit-first stream. A 0 bit starts a literal, a 1 bit a copy of earlier
// output: a length code, then a distance code. The three Huffman codes are fixed by the format
// and written here as runs of lengths, each byte (run - 1) << 4 | length.
#include "tools/replay_file/canonical_code.h"
#include "tools/replay_file/unpack.h"

namespace {

constexpr u8 literal_runs[] = {
    11, 124, 8,  7,  28, 7,  188, 13,  76,  4,   10,  8,   12,  10, 12, 10, 8,  23, 8,  9,
    7,  6,   7,  8,  7,  6,  55,  8,   23,  24,  12,  11,  7,   9,  11, 12, 6,  7,  22, 5,
    7,  24,  6,  11, 9,  6,  7,   22,  7,   11,  38,  7,   9,   8,  25, 11, 8,  11, 9,  12,
    8,  12,  5,  38, 5,  38, 5,   11,  7,   5,   6,   21,  6,   10, 53, 8,  7,  24, 10, 27,
    44, 253, 253, 253, 252, 252, 252, 13, 12, 45, 12, 45, 12, 61, 12, 45, 44, 173};
constexpr u8 length_runs[] = {2, 35, 36, 53, 38, 23};
constexpr u8 distance_runs[] = {2, 20, 53, 230, 247, 151, 248};

constexpr u16 length_base[16] = {3, 2, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
constexpr u8 length_extra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
constexpr u32 end_of_stream = 519;  // the longest length the codes can say: no copy, the end

// Expands the runs into `lengths` (sized for the code's symbols) and builds the code.
template <u32 Symbols, u32 Runs>
void build_fixed_code(CanonicalCode& code, const u8 (&runs)[Runs]) {
  u8 lengths[Symbols];
  u32 at = 0;
  for (u8 run : runs)
    for (u32 i = 0; i <= u32{run} >> 4u; ++i) lengths[at++] = run & 15u;
  build_canonical_code(code, lengths, Symbols, true);
}

// The runs cover each code's symbols exactly.
template <u32 Runs>
constexpr u32 run_symbols(const u8 (&runs)[Runs]) {
  u32 total = 0;
  for (u8 run : runs) total += (u32{run} >> 4u) + 1;
  return total;
}
static_assert(run_symbols(literal_runs) == 256 && run_symbols(length_runs) == 16 &&
              run_symbols(distance_runs) == 64);

}  // namespace

Unpacked explode(const u8* in, u32 in_size, u8* out, u32 capacity) {
  if (in_size < 2) return {Unpack::damaged, 0};
  const bool coded_literals = in[0] == 1;
  const u32 dictionary_bits = in[1];
  if (in[0] > 1 || dictionary_bits < 4 || dictionary_bits > 6) return {Unpack::damaged, 0};

  // Built for each stream: a few hundred steps against the thousands of a chunk's bytes.
  CanonicalCode literal_code, length_code, distance_code;
  if (coded_literals) build_fixed_code<256>(literal_code, literal_runs);
  build_fixed_code<16>(length_code, length_runs);
  build_fixed_code<64>(distance_code, distance_runs);

  BitInput bits{in + 2, in_size - 2};
  u32 size = 0;
  // Every item writes at least one byte or ends the stream: at most capacity + 1 items.
  for (;;) {
    if (read_bits(bits, 1) == 0) {
      const u32 literal =
          coded_literals ? static_cast<u32>(read_symbol(bits, literal_code)) : read_bits(bits, 8);
      if (bits.run_out) return {Unpack::damaged, size};
      if (size == capacity) return {Unpack::too_large, size};
      out[size++] = static_cast<u8>(literal);
      continue;
    }
    // The fixed codes are complete: every bit string reads as a symbol.
    const u32 length_symbol = static_cast<u32>(read_symbol(bits, length_code));
    const u32 length = length_base[length_symbol] + read_bits(bits, length_extra[length_symbol]);
    if (bits.run_out) return {Unpack::damaged, size};
    if (length == end_of_stream) return {Unpack::ok, size};
    // Two-byte copies reach back at most 256 bytes, the others as far as the dictionary.
    const u32 low_bits = length == 2 ? 2 : dictionary_bits;
    const u32 high = static_cast<u32>(read_symbol(bits, distance_code));
    const u32 distance = (high << low_bits) + read_bits(bits, low_bits) + 1;
    if (bits.run_out || distance > size) return {Unpack::damaged, size};
    if (length > capacity - size) return {Unpack::too_large, size};
    // Byte by byte: a copy may overlap what it writes.
    for (u32 i = 0; i < length; ++i, ++size) out[size] = out[size - distance];
  }
}
