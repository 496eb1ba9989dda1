// MD5 from the system's implementation: the test suite of RFC 1321.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/md5_text.h"
#include "platform/digest.h"

namespace {

// Each message goes through md5_text with its strlen as the length, so the empty message is hashed
// with length 0. The lowercase hex text must then match the listed digest exactly.
TEST(Digest, Rfc1321TestSuite) {
  struct Case {
    const char* message;
    const char* digest;
  };
  const Case cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  for (const Case& c : cases) {
    char text[md5_text_size];
    ASSERT_TRUE(md5_text(c.message, static_cast<u32>(std::strlen(c.message)), text)) << c.message;
    EXPECT_STREQ(text, c.digest) << c.message;
  }
}

TEST(Digest, BinaryBytesAndTheRawDigest) {
  // The bytes include 0x00 and 0xFF, so their length comes from sizeof rather than strlen.
  const unsigned char bytes[] = {0x00, 0xFF, 0x00, 0x80};
  u8 digest[16];
  ASSERT_TRUE(plat::md5_digest(bytes, sizeof bytes, digest));
  char text[md5_text_size];
  ASSERT_TRUE(md5_text(bytes, sizeof bytes, text));
  char again[md5_text_size];
  // Each snprintf writes two hex digits and a terminator that the next pass overwrites. The last
  // terminator therefore closes a 32-digit string in the same form md5_text produces.
  for (int i = 0; i < 16; ++i) std::snprintf(again + 2 * i, 3, "%02x", digest[i]);
  EXPECT_STREQ(text, again);
  EXPECT_EQ(std::strlen(text), 32u);
}

}  // namespace
