/*
 * Checks image_file_version, which walks an executable image's headers through a read function
 * given by the caller to find the fixed file version in its version resource, and
 * game_version_accepted, which judges that version. The images come from stand_in::image_headers
 * and sit at base 0x00400000; read_bytes serves reads from the vector and fails outside it, so
 * each test can damage one header field and check that no version comes out.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "core/image_version.h"
#include "platform/standin/stand_in.h"

namespace {

// The image's bytes from base 0x00400000; reads outside them fail as unmapped memory does.
bool read_bytes(void* context, u32 address, void* out, u32 size) {
  auto* image = static_cast<std::vector<u8>*>(context);
  // The offset is tested against the size before it is subtracted from it, so the remaining length
  // cannot underflow, and the size is compared with what remains rather than added to the address,
  // so the sum cannot wrap.
  if (address < 0x00400000 || address - 0x00400000 > image->size() || size > image->size() - (address - 0x00400000))
    return false;
  std::memcpy(out, image->data() + (address - 0x00400000), size);
  return true;
}

// The image is taken by value, so read_bytes reads this call's own copy.
bool version_of(std::vector<u8> image, FileVersion* out) {
  return image_file_version(read_bytes, &image, 0x00400000, out);
}

void put32(std::vector<u8>& image, u32 at, u32 value) { std::memcpy(image.data() + at, &value, 4); }

TEST(ImageVersion, ReadsTheFixedFileVersionOfTheMappedImage) {
  FileVersion version;
  ASSERT_TRUE(version_of(stand_in::image_headers({true, true, true, 0x0001000F, 0x00020003}), &version));
  EXPECT_EQ(version.ms, 0x0001000Fu);
  EXPECT_EQ(version.ls, 0x00020003u);
  EXPECT_FALSE(game_version_accepted(version));
  ASSERT_TRUE(version_of(stand_in::image_headers({}), &version));
  EXPECT_TRUE(game_version_accepted(version));
}

// Damaged or hostile headers read nothing and never read outside the image.
TEST(ImageVersion, DamagedImagesHaveNoVersion) {
  const std::vector<u8> good = stand_in::image_headers({});
  // The optional header follows the 4-byte PE signature at 0x40 and the 20-byte file header; in
  // it, +1 is the high byte of the magic, +92 the directory count and +96+16 the resource
  // directory's entry. resources is where the default image puts its resource directory.
  const u32 optional = 0x40 + 24;
  const u32 resources = 0x200;
  struct Damage {
    const char* what;
    std::function<void(std::vector<u8>&)> apply;
  };
  const Damage cases[] = {
      {"no version resource", [](std::vector<u8>& i) { i = stand_in::image_headers({false, true, true, 0, 0}); }},
      {"its data outside the image", [](std::vector<u8>& i) { i = stand_in::image_headers({true, false, true, 0, 0}); }},
      {"no fixed record", [](std::vector<u8>& i) { i = stand_in::image_headers({true, true, false, 0, 0}); }},
      {"no DOS signature", [](std::vector<u8>& i) { i[0] = 'N'; }},
      {"no PE signature", [](std::vector<u8>& i) { i[0x40] = 'N'; }},
      {"new header far away", [](std::vector<u8>& i) { put32(i, 0x3C, 0xFFFFFFF0); }},
      {"a PE32+ image", [&](std::vector<u8>& i) { i[optional + 1] = 0x02; }},
      {"too few directories", [&](std::vector<u8>& i) { put32(i, optional + 92, 2); }},
      {"resources beyond the image", [&](std::vector<u8>& i) { put32(i, optional + 96 + 16, 0xFFFFFF00); }},
      {"more entries than any image holds", [&](std::vector<u8>& i) { i[resources + 12] = 0xFF; i[resources + 13] = 0xFF; }},
      {"entries running past the image",
       [&](std::vector<u8>& i) {
         put32(i, resources + 16, 17);
         i[resources + 15] = 0x03;
       }},
      {"a type that names a leaf", [&](std::vector<u8>& i) { put32(i, resources + 20, 0x18); }},
      {"a language that names a directory", [&](std::vector<u8>& i) { put32(i, resources + 0x30 + 20, 0x80000000u); }},
      {"another key", [](std::vector<u8>& i) { i[0x280 + 6] = 'X'; }},
      {"a wrong signature", [](std::vector<u8>& i) { put32(i, 0x280 + 40, 0xFEEF04BC); }},
      {"a cut image", [](std::vector<u8>& i) { i.resize(0x2A0); }},
  };
  for (const Damage& damage : cases) {
    std::vector<u8> image = good;
    // Every image is padded to 0x1000 bytes before its damage, so only the damaged field differs
    // between cases; "a cut image" then shrinks it to 0x2A0.
    image.resize(0x1000);
    damage.apply(image);
    // The image's size field says 4 MB: only these bytes are there.
    FileVersion version{7, 7};
    EXPECT_FALSE(version_of(image, &version)) << damage.what;
    EXPECT_EQ(version.ms, 7u) << damage.what;
  }
}

}  // namespace
