#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/replay_file/crc32.h"
#include "tools/replay_file/unpack.h"

namespace {

using Bytes = std::vector<u8>;
using Decoder = Unpacked (*)(const u8*, u32, u8*, u32);

constexpr u32 chunk_size = 8192;  // a section's chunks each unpack to this much, the last to the rest

Bytes read_fixture(const std::string& name) {
  Bytes bytes;
  std::FILE* file = std::fopen((std::string(VELKOR_FIXTURES_DIR) + "/" + name).c_str(), "rb");
  if (file == nullptr) return bytes;
  u8 block[4096];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
    bytes.insert(bytes.end(), block, block + got);
  std::fclose(file);
  return bytes;
}

u32 u32_at(const u8* bytes) {
  u32 value;
  std::memcpy(&value, bytes, 4);
  return value;
}

// One decoder run into `capacity` bytes followed by a guard that must stay as it was. The input
// is copied to an allocation of its own size, so that ASan sees any read past it.
struct Guarded {
  Unpacked unpacked;
  Bytes out;  // what was written, up to the capacity
  bool guard_intact;
};

Guarded unpack_guarded(Decoder decode, const u8* in, u32 in_size, u32 capacity) {
  constexpr u8 guard = 0xA5;
  const Bytes input(in, in + in_size);
  Bytes buffer(capacity + 64, guard);
  Unpacked unpacked = decode(input.data(), in_size, buffer.data(), capacity);
  const bool intact = std::all_of(buffer.begin() + capacity, buffer.end(), [](u8 b) { return b == guard; });
  buffer.resize(std::min(unpacked.size, capacity));
  return {unpacked, buffer, intact};
}

Decoder decoder_of(const Bytes& chunk) { return chunk[0] == 0x78 ? inflate_zlib : explode; }

struct Chunk {
  Bytes packed;  // a compressed chunk, as stored
  Bytes plain;   // what it unpacks to, as its section's checksum confirms
};

// A replay read section by section, every compressed chunk unpacked as the game reads it.
struct Walk {
  std::string id;
  u32 sections_checked = 0;  // whose checksum matched what their chunks unpacked to
  u32 imploded = 0, zlib = 0;
  u32 failures = 0;
  std::string first_failure;
  bool complete = false;  // the map's section was read
  std::vector<Chunk> chunks;
};

class ReplayReader {
 public:
  ReplayReader(const Bytes& file, Walk& walk) : file_(file), walk_(walk) {}

  // Reads a section of `size` bytes into `data`; false when the file ends before it does. A
  // section of size 0 is not in the file at all.
  bool section(u32 size, Bytes& data, const char* name) {
    data.assign(size, 0);
    if (size == 0) return true;
    if (left() < 8) return false;
    const u32 checksum = u32_at(&file_[at_]), chunks = u32_at(&file_[at_ + 4]);
    at_ += 8;
    u32 filled = 0;
    for (u32 i = 0; i < chunks; ++i) {
      if (left() < 4) return false;
      const u32 length = u32_at(&file_[at_]);
      at_ += 4;
      if (left() < length) return false;
      const u8* packed = &file_[at_];
      at_ += length;
      const u32 want = std::min(chunk_size, size - filled);
      if (want == 0) return fail(name, i, "more chunks than the section's size needs");
      if (length == want) {
        std::memcpy(&data[filled], packed, length);
      } else {
        const bool zlib = packed[0] == 0x78;
        ++(zlib ? walk_.zlib : walk_.imploded);
        Guarded got = unpack_guarded(zlib ? inflate_zlib : explode, packed, length, want);
        if (got.unpacked.result != Unpack::ok || got.unpacked.size != want || !got.guard_intact)
          return fail(name, i, "did not unpack to its size");
        std::memcpy(&data[filled], got.out.data(), want);
        walk_.chunks.push_back({Bytes(packed, packed + length), got.out});
      }
      filled += want;
    }
    if (filled != size) return fail(name, chunks, "chunks short of the section's size");
    // A replay stores the complement of each section's CRC-32.
    if ((crc32_of(data.data(), size) ^ 0xFFFFFFFFu) != checksum)
      return fail(name, chunks, "checksum differs");
    ++walk_.sections_checked;
    return true;
  }

  void skip(u32 bytes) { at_ += std::min(bytes, left()); }

 private:
  u32 left() const { return static_cast<u32>(file_.size()) - at_; }
  bool fail(const char* name, u32 chunk, const char* what) {
    if (walk_.failures++ == 0)
      walk_.first_failure = std::string(name) + " chunk " + std::to_string(chunk) + ": " + what;
    return false;
  }

  const Bytes& file_;
  Walk& walk_;
  u32 at_ = 0;
};

Walk walk_replay(const Bytes& file) {
  Walk walk;
  ReplayReader reader(file, walk);
  Bytes data;
  if (!reader.section(4, data, "id")) return walk;
  walk.id.assign(data.begin(), data.end());
  if (walk.id == "seRS") reader.skip(4);  // 1.21 and later: a word outside any section
  if (!reader.section(633, data, "header")) return walk;
  if (!reader.section(4, data, "commands' length")) return walk;
  if (!reader.section(u32_at(data.data()), data, "commands")) return walk;
  if (!reader.section(4, data, "map's length")) return walk;
  if (!reader.section(u32_at(data.data()), data, "map")) return walk;
  walk.complete = true;
  return walk;
}

// The real replays: each section's checksum is of the bytes its chunks unpack to, so a matching
// checksum shows every chunk of it unpacked right.
struct Fixture {
  const char* name;
  const char* id;
  bool zlib;         // 1.21 and later; imploded before
  u32 sections;      // sections in the file (a game without commands has no commands' section)
  bool complete;     // the file holds its map
};
const Fixture fixtures[] = {
    {"public-replay-korean-names.rep", "reRS", false, 6, true},
    {"public-replay-korean-map.rep", "reRS", false, 6, true},
    {"public-replay-cut-short.rep", "reRS", false, 4, false},
    {"public-replay-1.rep", "seRS", true, 6, true},
    {"public-replay-1-21.rep", "seRS", true, 6, true},
    {"public-replay-1-21-ums.rep", "seRS", true, 5, true},
};

TEST(ReplayUnpack, EveryChunkOfTheRealReplaysUnpacksToWhatItsSectionChecksumSays) {
  for (const Fixture& fixture : fixtures) {
    SCOPED_TRACE(fixture.name);
    const Bytes file = read_fixture(fixture.name);
    ASSERT_FALSE(file.empty());
    const Walk walk = walk_replay(file);
    EXPECT_EQ(walk.failures, 0u) << walk.first_failure;
    EXPECT_EQ(walk.id, fixture.id);
    EXPECT_EQ(walk.sections_checked, fixture.sections);
    EXPECT_EQ(walk.complete, fixture.complete);
    EXPECT_GT(fixture.zlib ? walk.zlib : walk.imploded, 0u);
    EXPECT_EQ(fixture.zlib ? walk.imploded : walk.zlib, 0u);
  }
}

// The first compressed chunk of a real replay of each format, with what it unpacks to.
Chunk first_chunk(const char* name) {
  const Walk walk = walk_replay(read_fixture(name));
  return walk.chunks.empty() ? Chunk{} : walk.chunks.front();
}

TEST(ReplayUnpack, RealChunksCutShortAreDamaged) {
  for (const char* name : {"public-replay-korean-names.rep", "public-replay-1-21.rep"}) {
    SCOPED_TRACE(name);
    const Chunk chunk = first_chunk(name);
    ASSERT_FALSE(chunk.packed.empty());
    const u32 want = static_cast<u32>(chunk.plain.size());
    for (u32 cut = 0; cut < chunk.packed.size(); ++cut) {
      const Guarded got = unpack_guarded(decoder_of(chunk.packed), chunk.packed.data(), cut, want);
      EXPECT_EQ(got.unpacked.result, Unpack::damaged) << "cut to " << cut << " bytes";
      EXPECT_TRUE(got.guard_intact);
      // What came out before the input ran out is the chunk's own beginning.
      EXPECT_TRUE(std::equal(got.out.begin(), got.out.end(), chunk.plain.begin())) << "cut to " << cut;
    }
  }
}

TEST(ReplayUnpack, RealChunksIntoASmallerBufferStopAtItsEnd) {
  for (const char* name : {"public-replay-korean-names.rep", "public-replay-1-21.rep"}) {
    SCOPED_TRACE(name);
    const Chunk chunk = first_chunk(name);
    ASSERT_FALSE(chunk.packed.empty());
    const u32 want = static_cast<u32>(chunk.plain.size());
    for (u32 capacity : {0u, 1u, want / 2, want - 1}) {
      const Guarded got = unpack_guarded(decoder_of(chunk.packed), chunk.packed.data(),
                                         static_cast<u32>(chunk.packed.size()), capacity);
      EXPECT_EQ(got.unpacked.result, Unpack::too_large) << "capacity " << capacity;
      EXPECT_LE(got.unpacked.size, capacity);
      EXPECT_TRUE(got.guard_intact) << "capacity " << capacity;
      EXPECT_TRUE(std::equal(got.out.begin(), got.out.end(), chunk.plain.begin())) << "capacity " << capacity;
    }
  }
}

// Crafted streams: each is read into `capacity` bytes; `out` is the whole output of a stream
// that unpacks, or of which a stopped one wrote a beginning.
struct Crafted {
  const char* what;
  Bytes in;
  Unpack result;
  std::string out;
  u32 capacity = 1024;
};

void check_crafted(Decoder decode, const std::vector<Crafted>& cases) {
  for (const Crafted& c : cases) {
    SCOPED_TRACE(c.what);
    const Guarded got = unpack_guarded(decode, c.in.data(), static_cast<u32>(c.in.size()), c.capacity);
    EXPECT_EQ(got.unpacked.result, c.result);
    EXPECT_TRUE(got.guard_intact);
    EXPECT_LE(got.unpacked.size, c.capacity);
    const std::string written(got.out.begin(), got.out.end());
    if (c.result == Unpack::ok) {
      EXPECT_EQ(written, c.out);
    } else if (c.result == Unpack::too_large) {
      EXPECT_EQ(written, c.out.substr(0, written.size()));
    }
  }
}

Bytes with_byte(Bytes bytes, std::size_t at, u8 value) {
  bytes.at(at) = value;
  return bytes;
}

// Made with python3's zlib (the stored and fixed ones by its level 0 and Z_FIXED), except the
// hand-made fixed blocks whose symbols are named.
const Bytes zlib_stored = {0x78, 0x01, 0x01, 0x12, 0x00, 0xED, 0xFF, 0x73, 0x74, 0x6F,
                           0x72, 0x65, 0x64, 0x2C, 0x20, 0x6E, 0x6F, 0x74, 0x20, 0x70,
                           0x61, 0x63, 0x6B, 0x65, 0x64, 0x40, 0xB7, 0x06, 0xB7};
const std::string zlib_stored_text = "stored, not packed";
// A dynamic block of "a quick brown fox ...", below.
const Bytes zlib_dynamic = {
    0x78, 0xDA, 0x1D, 0x8B, 0xCB, 0x15, 0x80, 0x20, 0x10, 0x03, 0x5B, 0x49, 0x01, 0x76, 0x60, 0x35,
    0xA8, 0x8B, 0x3F, 0x24, 0xC8, 0x82, 0xA8, 0xD5, 0x8B, 0xDC, 0x66, 0xE6, 0x25, 0x06, 0x67, 0x5E,
    0xC7, 0x1D, 0x43, 0x64, 0xF1, 0xB0, 0xBC, 0xB1, 0xE5, 0x23, 0x28, 0x78, 0x49, 0x44, 0x5A, 0x04,
    0xCE, 0xBC, 0x0F, 0x26, 0xCE, 0x7D, 0xB3, 0x0A, 0x50, 0x27, 0x12, 0xB4, 0x6B, 0xFE, 0x1F, 0x62,
    0xF6, 0x75, 0x6F, 0x2D, 0x12, 0x5B, 0x2B, 0xE4, 0xA4, 0x1F, 0x84, 0x05, 0x1F, 0xA9};

TEST(ReplayUnpack, CraftedZlibStreams) {
  const std::string fox =
      "a quick brown fox jumps over the lazy dog; the dog sleeps, the fox runs off to the woods";
  const std::vector<Crafted> cases = {
      {"empty", {}, Unpack::damaged, ""},
      {"one byte", {0x78}, Unpack::damaged, ""},
      {"header whose check fails", with_byte(zlib_stored, 1, 0x02), Unpack::damaged, ""},
      {"method 9", with_byte(with_byte(zlib_stored, 0, 0x79), 1, 0x18), Unpack::damaged, ""},
      {"64 KB window", with_byte(with_byte(zlib_stored, 0, 0x88), 1, 0x1C), Unpack::damaged, ""},
      {"preset dictionary", {0x78, 0x20, 0x00, 0x00, 0x00, 0x01, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01},
       Unpack::damaged, ""},
      {"stored block", zlib_stored, Unpack::ok, zlib_stored_text},
      {"stored block whose length's complement is wrong", with_byte(zlib_stored, 5, 0xEE), Unpack::damaged,
       ""},
      {"stored block, Adler-32 wrong", with_byte(zlib_stored, 28, 0xB6), Unpack::damaged, ""},
      {"stored block into a buffer one byte short", zlib_stored, Unpack::too_large, zlib_stored_text,
       static_cast<u32>(zlib_stored_text.size() - 1)},
      {"fixed block",
       {0x78, 0x01, 0x4B, 0x4C, 0x4A, 0x4E, 0x44, 0x45, 0x3A, 0x0A, 0x69, 0x99, 0x15,
        0xA9, 0x29, 0x0A, 0xC9, 0xF9, 0x29, 0xA9, 0xC5, 0x00, 0xB8, 0x45, 0x0B, 0x6F},
       Unpack::ok, "abcabcabcabcabcabc, fixed codes"},
      {"dynamic block", zlib_dynamic, Unpack::ok, fox},
      {"dynamic block into a buffer of half its size", zlib_dynamic, Unpack::too_large, fox, 44},
      {"fixed block, empty stored block, fixed block",
       {0x78, 0xDA, 0x4A, 0xCB, 0x2C, 0x2A, 0x2E, 0x51, 0x28, 0x48, 0x2C, 0x2A, 0xD1, 0x51, 0x00, 0x00, 0x00,
        0x00, 0xFF, 0xFF, 0x2B, 0x4E, 0x4D, 0xCE, 0xCF, 0x4B, 0x01, 0x73, 0x00, 0x67, 0xC6, 0x08, 0x9F},
       Unpack::ok, "first part, second part"},
      {"512-byte window",
       {0x18, 0xD3, 0x2B, 0xCE, 0x4D, 0xCC, 0xC9, 0x51, 0x28, 0xCF, 0xCC, 0x4B,
        0xC9, 0x2F, 0x57, 0x28, 0x46, 0xE2, 0x00, 0x00, 0x7E, 0x48, 0x09, 0xC3},
       Unpack::ok, "small window small window"},
      {"block type 3", {0x78, 0x01, 0x07, 0x00, 0x00, 0x00, 0x00, 0x01}, Unpack::damaged, ""},
      // 'a', then length 3 at distance 1: a copy overlapping what it writes.
      {"overlapping copy", {0x78, 0x01, 0x4B, 0x04, 0x02, 0x00, 0x03, 0xCE, 0x01, 0x85}, Unpack::ok, "aaaa"},
      {"first symbol a copy", {0x78, 0x01, 0x03, 0x02, 0x00, 0x00, 0x00, 0x00, 0x01}, Unpack::damaged, ""},
      // 'a', then length 3 at distance 2.
      {"copy from before the start", {0x78, 0x01, 0x4B, 0x04, 0x42, 0x00, 0x00, 0x62, 0x00, 0x62},
       Unpack::damaged, ""},
      {"length symbol 286", {0x78, 0x01, 0x1B, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}, Unpack::damaged, ""},
  };
  check_crafted(inflate_zlib, cases);
}

// Made by a few lines of Python written from the format, which give the format's documented
// example (the first case) byte for byte. The game's replays use binary literals and a 1 KB
// dictionary only.
TEST(ReplayUnpack, CraftedImplodedStreams) {
  std::string abab;
  for (int i = 0; i < 260; ++i) abab += "ab";
  const Bytes aiai = {0x00, 0x04, 0x82, 0x24, 0x25, 0x8F, 0x80, 0x7F};
  const Bytes long_copy = {0x00, 0x06, 0xC2, 0x88, 0x05, 0xF8, 0x1F, 0x04, 0xFC, 0x03};
  const std::vector<Crafted> cases = {
      {"empty", {}, Unpack::damaged, ""},
      {"one byte", {0x00}, Unpack::damaged, ""},
      {"literal mode 2", with_byte(aiai, 0, 0x02), Unpack::damaged, ""},
      {"512-byte dictionary", with_byte(aiai, 1, 0x03), Unpack::damaged, ""},
      {"8 KB dictionary", with_byte(aiai, 1, 0x07), Unpack::damaged, ""},
      // 'A', 'I', then 11 bytes at distance 2.
      {"binary literals", aiai, Unpack::ok, "AIAIAIAIAIAIA"},
      {"without its end", Bytes(aiai.begin(), aiai.end() - 1), Unpack::damaged, ""},
      {"coded literals", {0x01, 0x04, 0x62, 0x41, 0xF2, 0x08, 0xF8, 0x07}, Unpack::ok, "AIAIAIAIAIAIA"},
      // "hello, ", 5 at distance 7, '!', 2 at distance 1.
      {"coded literals and a two-byte copy",
       {0x01, 0x04, 0x14, 0xDB, 0x34, 0x75, 0x7C, 0xDF, 0x1B, 0x28, 0x77, 0x02, 0xFE, 0x01}, Unpack::ok,
       "hello, hello!!!"},
      // "abc", then 3 at distance 3 (dictionary of 2 KB), 4 at distance 3 (4 KB).
      {"2 KB dictionary", {0x00, 0x05, 0xC2, 0x88, 0x19, 0xFB, 0x22, 0xE0, 0x1F}, Unpack::ok, "abcabc"},
      {"4 KB dictionary", {0x00, 0x06, 0xC2, 0x88, 0x19, 0x9B, 0x85, 0x80, 0x7F}, Unpack::ok, "abcabca"},
      // "ab", then 518 (the longest copy) at distance 2.
      {"longest copy", long_copy, Unpack::ok, abab},
      {"longest copy into 100 bytes", long_copy, Unpack::too_large, abab, 100},
      {"first item a copy", {0x00, 0x04, 0x1F, 0x02, 0xFE, 0x01}, Unpack::damaged, ""},
      // 'a', then 3 at distance 2.
      {"copy from before the start", {0x00, 0x04, 0xC2, 0x7E, 0x04, 0xFC, 0x03}, Unpack::damaged, ""},
      // "ab", then 2 at distance 3.
      {"two-byte copy from before the start", {0x00, 0x06, 0xC2, 0x88, 0xED, 0x06, 0xFC, 0x03},
       Unpack::damaged, ""},
  };
  check_crafted(explode, cases);
}

}  // namespace
