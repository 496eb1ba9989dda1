#pragma once
// The MD5 digest (RFC 1321) of a byte buffer, written as 32 lowercase hexadecimal digits.
#include "platform/types.h"

inline constexpr std::size_t md5_text_size = 33;  // the digits and the terminator

// False, with out empty, when the system offers no digest.
bool md5_text(const void* data, u32 size, char out[md5_text_size]);
