// MD5 from the CryptoAPI's base provider (advapi32), present on every Windows since XP.
#include <windows.h>
#include <wincrypt.h>

#include "platform/digest.h"

namespace plat {

bool md5_digest(const void* data, u32 size, u8 out[16]) {
  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextA(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT)) return false;
  bool done = false;
  HCRYPTHASH hash = 0;
  if (CryptCreateHash(provider, CALG_MD5, 0, 0, &hash)) {
    DWORD length = 16;
    done = CryptHashData(hash, static_cast<const BYTE*>(data), size, 0) &&
           CryptGetHashParam(hash, HP_HASHVAL, out, &length, 0) && length == 16;
    CryptDestroyHash(hash);
  }
  CryptReleaseContext(provider, 0);
  return done;
}

}  // namespace plat
