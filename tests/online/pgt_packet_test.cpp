// The PGT packet: the payload spread over two halves by the mask, and back.
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "online/pgt_packet.h"

namespace {

// Reads the packet as raw bytes so the tests can check its layout: byte 2 the type, bytes 3 to 22
// the masked-in half, 23 to 42 the mask, 43 to 62 the rest.
const u8* raw(const PgtPacket& packet) { return reinterpret_cast<const u8*>(&packet); }

TEST(PgtPacket, EncodingThenDecodingGivesThePayloadBackForRandomMasks) {
  // A fixed seed, so any failing round repeats.
  std::mt19937 random(20240615);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> length_of(0, pgt_payload_size);
  for (int round = 0; round < 2000; ++round) {
    // Zeroed, so bytes past the length must come back as zero.
    u8 payload[pgt_payload_size] = {};
    u8 mask[pgt_payload_size];
    u32 length = static_cast<u32>(length_of(random));
    for (u32 i = 0; i < length; ++i) payload[i] = static_cast<u8>(byte(random));
    for (u8& m : mask) m = static_cast<u8>(byte(random));
    PgtPacket packet = pgt_packet_make(PGT_CHECK, payload, length, mask);

    u8 back[pgt_payload_size];
    pgt_packet_decode(packet, back);
    ASSERT_EQ(std::memcmp(back, payload, sizeof back), 0) << "round " << round;
    ASSERT_EQ(std::memcmp(packet.mask, mask, sizeof mask), 0);
    for (u32 i = 0; i < pgt_payload_size; ++i) {
      // A payload bit sits in selected where the mask bit is set and in rest where it is clear.
      ASSERT_EQ(packet.selected[i] & ~mask[i], 0) << "a bit outside the mask in the first half";
      ASSERT_EQ(packet.rest[i] & mask[i], 0) << "a bit of the mask in the second half";
    }
  }
}

TEST(PgtPacket, AllZeroMaskPutsThePayloadInBytes43To62) {
  const u8 zero_mask[pgt_payload_size] = {};
  const char payload[] = "Version 1.7.2";
  PgtPacket packet = pgt_packet_make(PGT_VERSION, payload, 13, zero_mask);
  const u8* bytes = raw(packet);
  EXPECT_EQ(bytes[0], 63);
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[2], PGT_VERSION);
  for (int i = 3; i <= 22; ++i) EXPECT_EQ(bytes[i], 0) << i;
  for (int i = 23; i <= 42; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(std::memcmp(bytes + 43, payload, 13), 0);
  for (int i = 43 + 13; i <= 62; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST(PgtPacket, AllOnesMaskPutsThePayloadInBytes3To22) {
  u8 ones[pgt_payload_size];
  std::memset(ones, 0xFF, sizeof ones);
  PgtPacket packet = pgt_packet_make(PGT_CHECK, "Im here", 7, ones);
  const u8* bytes = raw(packet);
  EXPECT_EQ(bytes[2], PGT_CHECK);
  EXPECT_EQ(std::memcmp(bytes + 3, "Im here", 7), 0);
  for (int i = 43; i <= 62; ++i) EXPECT_EQ(bytes[i], 0) << i;
}

TEST(PgtPacket, PayloadIsCutTo20BytesAndBitsSplitByTheMask) {
  u8 mask[pgt_payload_size];
  std::memset(mask, 0x0F, sizeof mask);
  const char long_name[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  PgtPacket packet = pgt_packet_make(PGT_NAME, long_name, 26, mask);
  // 'A' is 0x41: with mask 0x0F, selected gets 0x01 and rest 0x40; the 26-byte name keeps only its
  // first 20 bytes.
  EXPECT_EQ(packet.selected[0], 'A' & 0x0F);
  EXPECT_EQ(packet.rest[0], 'A' & 0xF0);
  // One byte more than the payload stays zero and ends the string.
  u8 back[pgt_payload_size + 1] = {};
  pgt_packet_decode(packet, back);
  EXPECT_STREQ(reinterpret_cast<const char*>(back), "ABCDEFGHIJKLMNOPQRST");
}

TEST(PgtPacket, DecodingIgnoresBitsOutsideEachHalf) {
  // A sender that leaves garbage in the unused bits still decodes to the payload.
  u8 mask[pgt_payload_size];
  std::memset(mask, 0xF0, sizeof mask);
  PgtPacket packet = pgt_packet_make(PGT_SERVER_MESSAGE, "hi", 2, mask);
  // Sets every bit that each half must not carry; decoding masks them away.
  for (u32 i = 0; i < pgt_payload_size; ++i) {
    packet.selected[i] |= 0x0F;
    packet.rest[i] |= 0xF0;
  }
  u8 back[pgt_payload_size + 1] = {};
  pgt_packet_decode(packet, back);
  EXPECT_EQ(back[0], 'h');
  EXPECT_EQ(back[1], 'i');
  EXPECT_EQ(back[2], 0);
}

}  // namespace
