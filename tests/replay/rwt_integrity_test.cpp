/*
 * Tests rwt_integrity_compute's check block in five ways. Fixed blocks over a zero header are
 * compared byte by byte. The block must match a word-by-word restatement for payload lengths 0 to
 * 299. Word 0 must always be the marker and word 3 must keep a zero top byte. Exactly the right
 * header and payload bytes must reach the two compared words. rwt_header_read must zero-fill past
 * a short file's end. Inputs come from replay_bytes, so each run uses the same bytes.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "replay/rwt_integrity.h"
#include "tests/replay/replay_support.h"
#include "tests/support/temp_dir.h"

namespace {

using rwt_test::entry;

// Serializes through rwt_integrity_bytes, so the expected strings below are in that byte order.
std::string block_bytes(const std::vector<u8>& header, const std::string& payload) {
  IntegrityBlock block =
      rwt_integrity_compute(header.data(), reinterpret_cast<const u8*>(payload.data()), static_cast<u32>(payload.size()));
  u8 out[16];
  rwt_integrity_bytes(block, out);
  return std::string(reinterpret_cast<char*>(out), 16);
}

// Pads to the 512 bytes the computation reads; longer input is cut there.
std::vector<u8> header_of(const std::string& bytes) {
  std::vector<u8> header(512, 0);
  for (std::size_t i = 0; i < 512 && i < bytes.size(); ++i) header[i] = static_cast<u8>(bytes[i]);
  return header;
}

// The two words a reader compares.
std::pair<u32, u32> compared(const std::vector<u8>& header, const std::string& payload) {
  IntegrityBlock b =
      rwt_integrity_compute(header.data(), reinterpret_cast<const u8*>(payload.data()), static_cast<u32>(payload.size()));
  return {b.w[1], b.w[2]};
}

TEST(Integrity, KnownBlocksOverAZeroHeader) {
  const std::vector<u8> zero(512, 0);
  EXPECT_EQ(block_bytes(zero, entry(1, "abc")),
            std::string("\xFF\xFF\xFF\xFF\x20\x54\x57\x52\x57\x52\x00\x00\xD7\xF8\xD7\x00", 16));
  EXPECT_EQ(block_bytes(zero, entry(1, "abcdefghijk")),
            std::string("\xFF\xFF\xFF\xFF\x41\x36\x34\x36\x99\x9C\x67\x68\xD7\xF8\xD7\x00", 16));
}

// The steps exactly as written down, word by word, against which the one-pass fold is held.
IntegrityBlock stepwise(const std::vector<u8>& header, const std::string& payload) {
  // Little-endian word from four bytes.
  auto word = [](const u8* b) { return u32(b[0]) | u32(b[1]) << 8 | u32(b[2]) << 16 | u32(b[3]) << 24; };
  u32 w0 = 0x28071982, w1 = 0x52575420, w2 = 0;
  // n runs 0, 5, …, 120, so n + k takes each value 0..124 once. w0 folds header words 0..124, w1
  // words 1..125 and w2 words 2..126, which is bytes up to 507.
  for (u32 n = 0; n <= 120; n += 5)
    for (u32 k = 0; k < 5; ++k) {
      w0 ^= word(&header[4 * (n + k)]);
      w1 ^= word(&header[4 * (n + k + 1)]);
      w2 ^= word(&header[4 * (n + k + 2)]);
    }
  const u8* p = reinterpret_cast<const u8*>(payload.data());
  u32 m = static_cast<u32>(payload.size() / 4);
  // The m >= 4 guard keeps m - 4 from wrapping. For m = 10, j runs 0..6, so w1 takes payload words
  // 1..7 and w2 words 2..8.
  for (u32 j = 0; m >= 4 && j <= m - 4; ++j) {
    w0 ^= word(p + 4 * j);
    w1 ^= word(p + 4 * (j + 1));
    w2 ^= word(p + 4 * (j + 2));
  }
  // The fold of w0 survives only through w3; w0 itself becomes the fixed marker.
  u32 t = w0;
  w0 = 0xFFFFFFFF;
  u32 w3 = 0u - t;
  w3 = w3 + 1337 - ((w1 >> 16) >> 2);
  w2 = w2 + (w1 >> 16);
  w3 = w3 + (w0 & 0xFFFF);
  w3 = w3 - ((w2 >> 16) >> 4);
  // The final shift by 8 is what leaves the top byte of w3 zero.
  w3 = (w3 - (w0 >> 16)) >> 8;
  return IntegrityBlock{{w0, w1, w2, w3}};
}

TEST(Integrity, TheFoldAgreesWithTheStepsForEveryLength) {
  // Lengths 0..299 cover the short payloads that fold nothing and every remainder modulo 4.
  for (u32 length = 0; length < 300; ++length) {
    const std::vector<u8> header = header_of(rwt_test::replay_bytes(512, length + 100));
    const std::string payload = rwt_test::replay_bytes(length, length);
    IntegrityBlock fast = rwt_integrity_compute(header.data(), reinterpret_cast<const u8*>(payload.data()), length);
    IntegrityBlock slow = stepwise(header, payload);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(fast.w[i], slow.w[i]) << "length " << length << " word " << i;
  }
}

TEST(Integrity, PayloadsShorterThanSixteenBytesFoldNoWord) {
  const std::vector<u8> header = header_of(rwt_test::replay_bytes(512, 7));
  const std::string none = block_bytes(header, "");
  for (std::size_t n = 1; n < 16; ++n)
    EXPECT_EQ(block_bytes(header, rwt_test::replay_bytes(n, static_cast<u32>(n))), none) << n;
  // 16 bytes is four whole words, the first length at which j = 0 runs.
  EXPECT_NE(block_bytes(header, rwt_test::replay_bytes(16, 3)), none);
}

TEST(Integrity, WordZeroIsTheMarkerAndTheTopByteOfWordThreeIsZero) {
  for (u32 seed = 0; seed < 2000; ++seed) {
    const std::vector<u8> header = header_of(rwt_test::replay_bytes(512, seed));
    const std::string payload = rwt_test::replay_bytes(seed % 97, seed + 1);
    IntegrityBlock b = rwt_integrity_compute(header.data(), reinterpret_cast<const u8*>(payload.data()),
                                             static_cast<u32>(payload.size()));
    ASSERT_EQ(b.w[0], 0xFFFFFFFFu) << seed;
    ASSERT_EQ(b.w[3] >> 24, 0u) << seed;
  }
  const std::vector<u8> ones(512, 0xFF);
  // All-0xFF input pushes the sums to their largest values; the top byte must still be zero.
  EXPECT_EQ(rwt_integrity_compute(ones.data(), ones.data(), 512).w[3] >> 24, 0u);
}

// A reader compares words 1 and 2 only: bytes 4..507 of the header and payload words 1..M-2
// reach them; the first header word, its last word, payload word 0, the last payload word and
// the bytes after the last whole word do not.
TEST(Integrity, ExactlyTheDocumentedBytesReachTheComparedWords) {
  const std::string replay = rwt_test::replay_bytes(512, 11);
  const std::string payload = rwt_test::replay_bytes(43, 12);  // M = 10 whole words, 3 bytes after
  const std::vector<u8> header = header_of(replay);
  const auto original = compared(header, payload);

  for (std::size_t i = 0; i < 512; ++i) {
    std::vector<u8> changed = header;
    changed[i] ^= 0x10;
    bool detected = compared(changed, payload) != original;
    // Header word 0 feeds only w0, which is not compared, and bytes 508..511 are never read.
    ASSERT_EQ(detected, i >= 4 && i <= 507) << "header byte " << i;
  }
  for (std::size_t i = 0; i < payload.size(); ++i) {
    std::string changed = payload;
    changed[i] = static_cast<char>(changed[i] ^ 0x10);
    std::size_t word = i / 4;
    bool detected = compared(header, changed) != original;
    // With 43 bytes, M = 10. Word 0 feeds only w0, word 9 is never read, and bytes 40..42 form no
    // whole word.
    ASSERT_EQ(detected, word >= 1 && word <= 8) << "payload byte " << i;
  }
}

TEST(Integrity, AShortFileLeavesTheMissingHeaderBytesZero) {
  TempDir dir;
  dir.write("short.rep", std::string(100, '\x5A'));
  std::FILE* file = std::fopen(dir.file("short.rep").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  u8 header[512];
  // Filling with 0xEE shows that the read zeroes the bytes past the file's end instead of leaving
  // them.
  std::memset(header, 0xEE, sizeof header);
  EXPECT_EQ(rwt_header_read(file, header), 100u);
  std::fclose(file);
  EXPECT_EQ(header[99], 0x5A);
  for (std::size_t i = 100; i < 512; ++i) ASSERT_EQ(header[i], 0) << i;
}

}  // namespace
