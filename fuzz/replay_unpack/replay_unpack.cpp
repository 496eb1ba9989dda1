// A replay's chunk as the file reader hands it over: the first input byte picks the
// decompression (bit 0: zlib, else implode) and the buffer's size (bits 1-3), the rest is the
// chunk. The buffer is a heap block of exactly that size, so ASan stops any write past it; a
// stream that unpacks must unpack the same again into a buffer of just its size.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/replay_file/unpack.h"

namespace {

// Around the sizes the reader asks for: a section's length word, its header, a whole chunk.
constexpr u32 capacities[8] = {0, 1, 4, 64, 633, 1000, 4096, 8192};

bool known(Unpack result) {
  return result == Unpack::ok || result == Unpack::damaged || result == Unpack::too_large;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (size == 0) return 0;
  const bool zlib = (data[0] & 1u) != 0;
  const u32 capacity = capacities[(data[0] >> 1u) & 7u];
  const u8* in = data + 1;
  const u32 in_size = static_cast<u32>(size - 1);
  auto unpack = zlib ? inflate_zlib : explode;

  std::vector<u8> out(capacity);
  const Unpacked first = unpack(in, in_size, out.data(), capacity);
  FUZZ_CHECK(known(first.result));
  FUZZ_CHECK(first.size <= capacity);
  if (first.result == Unpack::ok) {
    std::vector<u8> exact(first.size);
    const Unpacked again = unpack(in, in_size, exact.data(), first.size);
    FUZZ_CHECK(again.result == Unpack::ok && again.size == first.size);
    FUZZ_CHECK(first.size == 0 || std::memcmp(exact.data(), out.data(), first.size) == 0);
  }
  return 0;
}
