#pragma once
// The two compressions of a replay's chunks: PKWARE's Data Compression Library "implode" (the
// game up to 1.20) and zlib (1.21 and later). Both write into a buffer the caller sizes from the
// section's declared length and stop there, so a crafted stream costs no more memory or time
// than the chunk it claims to be.
#include "platform/types.h"

enum class Unpack : u8 {
  ok,         // the stream ended where it says it ends
  damaged,    // not a stream of that kind, or it runs past its input
  too_large,  // it would write more than the buffer holds
};

struct Unpacked {
  Unpack result;
  u32 size;  // bytes written
};

// One imploded stream (binary or ASCII literals, 1, 2 or 4 KB dictionary).
Unpacked explode(const u8* in, u32 in_size, u8* out, u32 capacity);
// One zlib stream (RFC 1950 around RFC 1951), its Adler-32 checked.
Unpacked inflate_zlib(const u8* in, u32 in_size, u8* out, u32 capacity);
