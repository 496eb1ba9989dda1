#pragma once
// The CRC-32 of zlib and PKZIP (reflected polynomial 0xEDB88320). A replay stores each section's
// as its complement.
#include "platform/types.h"

u32 crc32_update(u32 crc, const u8* bytes, u32 size);
inline u32 crc32_of(const u8* bytes, u32 size) { return crc32_update(0, bytes, size); }
