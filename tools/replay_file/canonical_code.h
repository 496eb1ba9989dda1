#pragma once
// Canonical Huffman codes, as both compressions describe theirs: by each symbol's code length
// alone, shorter codes first and, within a length, lower symbols first.
#include "tools/replay_file/bit_input.h"

constexpr u32 canonical_max_length = 15;
constexpr u32 canonical_max_symbols = 288;

// Codes of up to 8 bits are found with one look at the next 8 bits of the stream; longer ones a
// bit at a time.
constexpr u32 canonical_fast_bits = 8;

struct CanonicalCode {
  u16 count[canonical_max_length + 1];  // codes of each length; [0] counts the unused symbols
  u16 symbol[canonical_max_symbols];    // the symbols in code order
  // By the next 8 bits as the stream holds them (first bit lowest): the symbol whose code they
  // start with and the code's length (symbol | length << 12), or 0 when that code is longer.
  u16 fast[1u << canonical_fast_bits];
  bool complemented;                    // the stream holds every bit of the codes complemented
};

enum class CodeFit : u8 {
  complete,       // every bit string starts with a code
  incomplete,     // some do not: reading one is damage
  oversubscribed, // more codes than the lengths leave room for: no code at all
};

// `lengths` holds each symbol's code length (0: not coded), at most canonical_max_length.
// PKWARE's codes are stored with every bit complemented (`complemented`).
CodeFit build_canonical_code(CanonicalCode& code, const u8* lengths, u32 symbols, bool complemented = false);

// The next symbol, its code read first bit first. -1 when the bits start no code of an
// incomplete set.
int read_symbol(BitInput& bits, const CanonicalCode& code);
