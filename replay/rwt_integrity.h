#pragma once
// The check block of a replay's text section: four words that tie the text to the first 512
// bytes of the replay. No key: it tells an edited replay from an intact one, not a forger.
#include <cstdio>

#include "platform/types.h"

inline constexpr u32 rwt_header_size = 512;
inline constexpr u32 rwt_integrity_size = 16;
inline constexpr u32 rwt_end_marker = 0xFFFFFFFF;  // word 0 of every block

struct IntegrityBlock {
  u32 w[4];
};

// The block for a replay whose first 512 bytes are header and the given payload.
IntegrityBlock rwt_integrity_compute(const u8 header[rwt_header_size], const u8* payload, u32 length);

// Reads up to 512 bytes, and at most limit, from the file's current position into header;
// bytes not read count as zero. Returns how many were read.
u32 rwt_header_read(std::FILE* file, u8 header[rwt_header_size], u64 limit = rwt_header_size);

// The block as the 16 bytes stored in a section (little-endian words).
void rwt_integrity_bytes(const IntegrityBlock& block, u8 out[rwt_integrity_size]);

u32 load_le32(const u8* bytes);
void store_le32(u8* bytes, u32 value);
