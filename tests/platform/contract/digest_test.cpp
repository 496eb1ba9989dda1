// MD5 against the test suite of RFC 1321.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/digest.h"

namespace {

// Hashes the strlen bytes of text and writes each of the 16 digest bytes as two lowercase hex
// digits, giving 32 characters. It returns "none" when md5_digest fails, so every comparison then
// fails and shows why.
std::string md5_hex(const char* text) {
  u8 digest[16];
  if (!plat::md5_digest(text, static_cast<u32>(std::strlen(text)), digest)) return "none";
  std::string hex;
  char pair[3];
  for (u8 byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    hex += pair;
  }
  return hex;
}

TEST(Digest, Md5GivesTheReferenceDigests) {
  EXPECT_EQ(md5_hex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(md5_hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  EXPECT_EQ(md5_hex("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
  // Eighty bytes span more than one 64-byte block of MD5.
  EXPECT_EQ(md5_hex("12345678901234567890123456789012345678901234567890123456789012345678901234567890"),
            "57edf4a22be3c955ac49da2e2107b67a");
}

}  // namespace
