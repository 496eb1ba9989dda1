// MD5 from OpenSSL's libcrypto.
#include <openssl/evp.h>

#include "platform/digest.h"

namespace plat {

bool md5_digest(const void* data, u32 size, u8 out[16]) {
  unsigned int length = 0;
  return EVP_Digest(data, size, out, &length, EVP_md5(), nullptr) == 1 && length == 16;
}

}  // namespace plat
