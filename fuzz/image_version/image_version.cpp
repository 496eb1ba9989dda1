// The game's version as the launcher and the attach read it: the input is an executable's image
// from its base (headers, resource directory, version resource), read through a reader that
// fails outside the input as unmapped memory does. A hostile image must never lead a read
// outside what the reader allows, and a version found must be the fixed record's own words.
#include <cstring>

#include "core/image_version.h"
#include "fuzz/fuzz_support.h"

namespace {

constexpr u32 base = 0x00400000;

struct Input {
  const u8* data;
  std::size_t size;
  u32 reads;
};

bool read_input(void* context, u32 address, void* out, u32 size) {
  auto* input = static_cast<Input*>(context);
  ++input->reads;
  FUZZ_CHECK(size <= 64);  // the parser reads records, never a block of the image's choosing
  if (address < base || address - base > input->size || size > input->size - (address - base)) return false;
  std::memcpy(out, input->data + (address - base), size);
  return true;
}

// Somewhere in the input: the fixed record's signature, its structure version, then the two words.
bool holds_fixed_record(const u8* data, std::size_t size, const FileVersion& version) {
  const u32 signature = 0xFEEF04BD;
  for (std::size_t at = 0; at + 16 <= size; ++at)
    if (std::memcmp(data + at, &signature, 4) == 0 && std::memcmp(data + at + 8, &version.ms, 4) == 0 &&
        std::memcmp(data + at + 12, &version.ls, 4) == 0)
      return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  Input input{data, size, 0};
  FileVersion version{};
  bool found = image_file_version(read_input, &input, base, &version);
  // Three directories of at most 4096 entries each, and the headers: a bounded walk.
  FUZZ_CHECK(input.reads <= 3 * 4097 + 16);
  if (found) FUZZ_CHECK(holds_fixed_record(data, size, version));
  return 0;
}
