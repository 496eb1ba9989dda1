#pragma once
// The MD5 digest (RFC 1321) from a well-kept implementation: the system's CryptoAPI on win32,
// OpenSSL's libcrypto in the stand-in.
#include "platform/types.h"

namespace plat {

// The 16-byte digest of size bytes at data; false when the system offers none.
bool md5_digest(const void* data, u32 size, u8 out[16]);

}  // namespace plat
