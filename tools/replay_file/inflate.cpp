// zlib's format: a two-byte header (RFC 1950), deflate blocks (RFC 1951), then the Adler-32 of
// the output. Codes are read bit by bit against counts per length: slower than zlib's tables,
// but small, and a chunk is at most 8 KB.
#include "tools/replay_file/canonical_code.h"
#include "tools/replay_file/unpack.h"

namespace {

constexpr u16 length_base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr u8 length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr u16 distance_base[30] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                                   33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                                   1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr u8 distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                   6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block gives the code lengths of its code-length code.
constexpr u8 length_code_order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr u32 end_of_block = 256;

struct Output {
  u8* out;
  u32 capacity;
  u32 size;
};

// zlib takes an incomplete code only when it is a single code of one bit (a block with one
// distance, say): anything else is a stream no compressor wrote.
bool usable(CodeFit fit, const CanonicalCode& code) {
  if (fit == CodeFit::complete) return true;
  if (fit == CodeFit::oversubscribed) return false;
  u32 codes = 0;
  for (u32 length = 1; length <= canonical_max_length; ++length) codes += code.count[length];
  return codes <= 1;
}

Unpack stored_block(BitInput& bits, Output& output) {
  align_to_byte(bits);
  if (bits.size - bits.at < 4) return Unpack::damaged;
  const u8* header = bits.in + bits.at;
  const u32 length = header[0] | u32{header[1]} << 8;
  const u32 complement = header[2] | u32{header[3]} << 8;
  if ((length ^ complement) != 0xFFFF) return Unpack::damaged;
  bits.at += 4;
  if (bits.size - bits.at < length) return Unpack::damaged;
  if (output.capacity - output.size < length) return Unpack::too_large;
  for (u32 i = 0; i < length; ++i) output.out[output.size++] = bits.in[bits.at++];
  return Unpack::ok;
}

// The symbols of one Huffman-coded block, up to its end-of-block symbol.
Unpack coded_block(BitInput& bits, Output& output, const CanonicalCode& literals,
                   const CanonicalCode& distances) {
  // Every symbol but the last writes at least one byte: at most capacity + 1 of them.
  for (;;) {
    const int symbol = read_symbol(bits, literals);
    if (bits.run_out || symbol < 0) return Unpack::damaged;
    if (symbol < 256) {
      if (output.size == output.capacity) return Unpack::too_large;
      output.out[output.size++] = static_cast<u8>(symbol);
      continue;
    }
    if (symbol == end_of_block) return Unpack::ok;
    const u32 length_symbol = static_cast<u32>(symbol) - 257;
    if (length_symbol >= 29) return Unpack::damaged;  // 286 and 287 are never written
    const u32 length = length_base[length_symbol] + read_bits(bits, length_extra[length_symbol]);
    const int distance_symbol = read_symbol(bits, distances);
    if (bits.run_out || distance_symbol < 0 || distance_symbol >= 30) return Unpack::damaged;
    const u32 distance = distance_base[distance_symbol] + read_bits(bits, distance_extra[distance_symbol]);
    // Without a preset dictionary nothing comes before the output's first byte.
    if (bits.run_out || distance > output.size) return Unpack::damaged;
    if (length > output.capacity - output.size) return Unpack::too_large;
    u8* out = output.out;
    for (u32 i = 0; i < length; ++i, ++output.size) out[output.size] = out[output.size - distance];
  }
}

Unpack fixed_block(BitInput& bits, Output& output) {
  u8 lengths[288];
  for (u32 s = 0; s < 288; ++s) lengths[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
  CanonicalCode literals, distances;
  build_canonical_code(literals, lengths, 288);
  for (u32 s = 0; s < 30; ++s) lengths[s] = 5;
  build_canonical_code(distances, lengths, 30);
  return coded_block(bits, output, literals, distances);
}

Unpack dynamic_block(BitInput& bits, Output& output) {
  const u32 literal_count = read_bits(bits, 5) + 257;
  const u32 distance_count = read_bits(bits, 5) + 1;
  const u32 length_code_count = read_bits(bits, 4) + 4;
  if (bits.run_out || literal_count > 286 || distance_count > 30) return Unpack::damaged;

  u8 lengths[286 + 30] = {};
  for (u32 i = 0; i < length_code_count; ++i)
    lengths[length_code_order[i]] = static_cast<u8>(read_bits(bits, 3));
  CanonicalCode length_code;
  if (bits.run_out || build_canonical_code(length_code, lengths, 19) != CodeFit::complete)
    return Unpack::damaged;

  // Both codes' lengths in one sequence: a run may cross from the literals into the distances.
  const u32 total = literal_count + distance_count;
  for (u32 at = 0; at < total;) {
    const int symbol = read_symbol(bits, length_code);
    if (bits.run_out || symbol < 0) return Unpack::damaged;
    if (symbol < 16) {
      lengths[at++] = static_cast<u8>(symbol);
      continue;
    }
    u8 repeated = 0;
    u32 run = 0;
    if (symbol == 16) {
      if (at == 0) return Unpack::damaged;  // nothing before to repeat
      repeated = lengths[at - 1];
      run = 3 + read_bits(bits, 2);
    } else if (symbol == 17) {
      run = 3 + read_bits(bits, 3);
    } else {
      run = 11 + read_bits(bits, 7);
    }
    if (bits.run_out || run > total - at) return Unpack::damaged;
    for (u32 i = 0; i < run; ++i) lengths[at++] = repeated;
  }
  if (lengths[end_of_block] == 0) return Unpack::damaged;  // a block that could never end

  CanonicalCode literals, distances;
  if (!usable(build_canonical_code(literals, lengths, literal_count), literals)) return Unpack::damaged;
  if (!usable(build_canonical_code(distances, lengths + literal_count, distance_count), distances))
    return Unpack::damaged;
  return coded_block(bits, output, literals, distances);
}

u32 adler32(const u8* bytes, u32 size) {
  constexpr u32 modulus = 65521;
  u32 a = 1, b = 0;
  while (size > 0) {
    // The most bytes whose sums cannot overflow 32 bits before the next reduction.
    u32 n = size < 5552 ? size : 5552;
    size -= n;
    for (; n > 0; --n) {
      a += *bytes++;
      b += a;
    }
    a %= modulus;
    b %= modulus;
  }
  return b << 16 | a;
}

}  // namespace

Unpacked inflate_zlib(const u8* in, u32 in_size, u8* out, u32 capacity) {
  if (in_size < 2) return {Unpack::damaged, 0};
  const u32 method = in[0] & 15u, window_bits = in[0] >> 4u;
  const bool preset_dictionary = (in[1] & 0x20u) != 0;
  if (method != 8 || window_bits > 7 || (u32{in[0]} << 8 | in[1]) % 31 != 0 || preset_dictionary)
    return {Unpack::damaged, 0};

  BitInput bits{in + 2, in_size - 2};
  Output output{out, capacity, 0};
  // Each block takes at least ten bits of input: their count is bounded by the input.
  for (bool last = false; !last;) {
    last = read_bits(bits, 1) == 1;
    const u32 type = read_bits(bits, 2);
    if (bits.run_out || type == 3) return {Unpack::damaged, output.size};
    const Unpack result = type == 0   ? stored_block(bits, output)
                          : type == 1 ? fixed_block(bits, output)
                                      : dynamic_block(bits, output);
    if (result != Unpack::ok) return {result, output.size};
  }

  align_to_byte(bits);
  if (bits.size - bits.at < 4) return {Unpack::damaged, output.size};
  const u8* check = bits.in + bits.at;
  const u32 stored = u32{check[0]} << 24 | u32{check[1]} << 16 | u32{check[2]} << 8 | check[3];
  if (stored != adler32(out, output.size)) return {Unpack::damaged, output.size};
  return {Unpack::ok, output.size};
}
