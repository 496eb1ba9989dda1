#pragma once
// Canonical Huffman codes, as both compressions describe theirs: by each symbol's code length
// alone, shorter codes first and, within a length, lower symbols first.
#include "tools/replay_file/bit_input.h"

constexpr u32 canonical_max_length = 15;
constexpr u32 canonical_max_symbols = 288;

struct CanonicalCode {
  u16 count[canonical_max_length + 1];  // codes of each length; [0] counts the unused symbols
  u16 symbol[canonical_max_symbols];    // the symbols in code order
};

enum class CodeFit : u8 {
  complete,       // every bit string starts with a code
  incomplete,     // some do not: reading one is damage
  oversubscribed, // more codes than the lengths leave room for: no code at all
};

// `lengths` holds each symbol's code length (0: not coded), at most canonical_max_length.
CodeFit build_canonical_code(CanonicalCode& code, const u8* lengths, u32 symbols);

// The next symbol, its code read first bit first; PKWARE's codes are stored with every bit
// complemented (`complemented`). -1 when the bits start no code of an incomplete set.
int read_symbol(BitInput& bits, const CanonicalCode& code, bool complemented);
