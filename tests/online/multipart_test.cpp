// The multipart body of an upload post, byte for byte; its boundary; the safe file name; the
// reading of the web host's answer.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "online/multipart.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::string_literals;

// The boundary that multipart_boundary gives for seed 1; the byte-exact tests build with it so
// that their expected bodies can be written out in full.
const std::string seed_one_boundary = "---------------------------0029482318BE";

// Runs multipart_build and copies the body's bytes into a string before multipart_free releases
// them; ok, when given, receives the build result, and a failed build is expected to leave the
// body empty.
std::string build(const std::string& boundary, const std::vector<FormPair>& pairs, const char* file, u32 chunk,
                  bool* ok = nullptr) {
  MultipartBody body;
  bool built = multipart_build(boundary.c_str(), pairs.data(), static_cast<u32>(pairs.size()), file, chunk, &body);
  if (ok != nullptr) *ok = built;
  std::string bytes(reinterpret_cast<const char*>(body.data), body.length);
  multipart_free(&body);
  return bytes;
}

TEST(Multipart, TheBoundaryComesFromTheWindowsGenerator) {
  char boundary[boundary_length + 1];
  multipart_boundary(1, boundary);  // msvcrt's rand after srand(1): 41, 18467, 6334
  EXPECT_EQ(boundary, seed_one_boundary);

  // Seeds at zero, at the signed and unsigned maximums and elsewhere must all keep the same shape:
  // 27 dashes, then three groups of four uppercase hex digits, each group at most 0x7FFF.
  for (u32 seed : {0u, 2u, 1234567u, 0x7FFFFFFFu, 0xFFFFFFFFu, 1765584000u}) {
    multipart_boundary(seed, boundary);
    std::string b = boundary;
    ASSERT_EQ(b.size(), boundary_length) << seed;
    EXPECT_EQ(b.substr(0, 27), std::string(27, '-'));
    for (int group = 0; group < 3; ++group) {
      std::string digits = b.substr(27 + 4 * group, 4);
      EXPECT_EQ(digits.find_first_not_of("0123456789ABCDEF"), std::string::npos) << b;
      EXPECT_LE(std::stoul(digits, nullptr, 16), 0x7FFFul) << b;
    }
  }
  // Two generators with the same seed give the same sequence, so a boundary depends only on its
  // seed.
  CRandom a{99}, b{99};
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.next(), b.next());
}

TEST(Multipart, AChunkPostIsBuiltByteForByte) {
  TempDir dir;
  // A 5003-byte file, so chunk 1 holds bytes 5000 to 5002, the x, zero byte and z at the tail; the
  // s suffix keeps that embedded zero byte in the string.
  dir.write("game.rep", std::string(5000, 'A') + "x\0z"s);
  std::string path = dir.file("game.rep");
  std::string body = build(seed_one_boundary, {{"gameid", "42"}, {"action", "postreplay"}, {"chunkno", "1"}},
                           path.c_str(), 1);
  const std::string b = seed_one_boundary;
  // Each field is a part of its own, in the order given; the file part comes last with the path as
  // its filename, and the closing boundary ends with two extra dashes.
  std::string expected = "--" + b + "\r\nContent-Disposition: form-data; name=\"gameid\"\r\n\r\n42\r\n" +
                         "--" + b + "\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\npostreplay\r\n" +
                         "--" + b + "\r\nContent-Disposition: form-data; name=\"chunkno\"\r\n\r\n1\r\n" +
                         "--" + b + "\r\nContent-Disposition: form-data; name=\"upload_file\"; filename=\"" + path +
                         "\"\r\nContent-Type: application/octet-stream\r\n\r\nx\0z\r\n"s + "--" + b + "--\r\n";
  EXPECT_EQ(body, expected);
}

TEST(Multipart, TheFinalPostHasNoFilePart) {
  std::string body = build(seed_one_boundary, {{"gameid", "0"}, {"action", "finishreplay"}}, nullptr, 0);
  const std::string b = seed_one_boundary;
  EXPECT_EQ(body, "--" + b + "\r\nContent-Disposition: form-data; name=\"gameid\"\r\n\r\n0\r\n" + "--" + b +
                      "\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\nfinishreplay\r\n" + "--" + b +
                      "--\r\n");
}

TEST(Multipart, EachChunkIsItsPartOfTheFile) {
  TempDir dir;
  std::string bytes;
  // Byte values change with position, so a chunk taken from the wrong offset would not match.
  for (int i = 0; i < 10001; ++i) bytes += static_cast<char>(i * 7 + i / 251);
  // Chunks are 5000 bytes: chunk n covers offsets 5000n up to 5000n + 5000, cut at the file's end;
  // for 10001 bytes chunk 2 is the single byte at offset 10000, and an empty file still builds
  // with an empty chunk 0.
  struct Case {
    std::size_t size;
    u32 chunk;
    std::size_t offset, length;
  } cases[] = {
      {0, 0, 0, 0},        {1, 0, 0, 1},         {4999, 0, 0, 4999},  {5000, 0, 0, 5000},
      {5001, 1, 5000, 1},  {10000, 0, 0, 5000},  {10000, 1, 5000, 5000}, {10001, 2, 10000, 1},
  };
  for (const Case& c : cases) {
    dir.write("r.rep", bytes.substr(0, c.size));
    std::string path = dir.file("r.rep");
    bool ok = false;
    std::string body = build(seed_one_boundary, {{"chunkno", "0"}}, path.c_str(), c.chunk, &ok);
    ASSERT_TRUE(ok);
    std::string head = "Content-Type: application/octet-stream\r\n\r\n";
    // The chunk is what lies between the file part's blank header line and the CRLF before the
    // closing boundary.
    std::size_t from = body.find(head) + head.size();
    std::size_t to = body.rfind("\r\n--" + seed_one_boundary + "--\r\n");
    EXPECT_EQ(body.substr(from, to - from), bytes.substr(c.offset, c.length)) << c.size << " chunk " << c.chunk;
  }
}

TEST(Multipart, AReplayThatCannotBeReadBuildsNothing) {
  TempDir dir;
  bool ok = true;
  // A path that names no file makes the build fail, and the body stays empty.
  std::string body = build(seed_one_boundary, {{"gameid", "1"}}, dir.file("missing.rep").c_str(), 0, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(body, "");
}

TEST(Multipart, AFileNameCannotLeaveItsQuotes) {
  struct Case {
    const char* path;
    const char* written;
  } cases[] = {
      {"C:\\StarCraft\\maps\\replays\\LastReplay.rep", "C:\\StarCraft\\maps\\replays\\LastReplay.rep"},
      {"a\"b.rep", "a%22b.rep"},
      {"x.rep\"; name=\"gameid", "x.rep%22; name=%22gameid"},
      {"line\r\nContent-Type: text/html\r\n.rep", "line%0D%0AContent-Type: text/html%0D%0A.rep"},
      {"", ""},
  };
  // Quotes, CR and LF become %22, %0D and %0A, so a path can neither close the filename string nor
  // start a new header line; backslashes and other characters are kept.
  for (const Case& c : cases) {
    char out[128];
    EXPECT_EQ(multipart_file_name(c.path, out, sizeof out), std::strlen(c.written));
    EXPECT_STREQ(out, c.written);
    // With no buffer the call only measures, returning the same length it would write.
    EXPECT_EQ(multipart_file_name(c.path, nullptr, 0), std::strlen(c.written));
  }
  // A 4-byte buffer holds one escape and the terminating zero; the second escape does not fit, yet
  // the full length 6 is still returned.
  char small[4];
  EXPECT_EQ(multipart_file_name("\"\"", small, sizeof small), 6u);  // measured whole, written cut
  EXPECT_STREQ(small, "%22");

  TempDir dir;
  dir.write("q.rep", "data");
  std::string path = dir.file("q.rep");
  // A name without quotes or line breaks reaches the body unchanged.
  std::string body = build(seed_one_boundary, {}, path.c_str(), 0);
  EXPECT_NE(body.find("; filename=\"" + path + "\"\r\n"), std::string::npos);
}

// Leading whitespace and one sign are skipped, decimal digits are read up to the first other
// character, out-of-range values are pinned to the i32 limits, and text without leading digits
// gives 0; "0x2" reads as 0 because reading stops at the x, and in the case with a zero byte c_str
// ends there, so the 2 after it is never seen.
TEST(Multipart, TheAnswerIsReadAsADecimalInteger) {
  struct Case {
    std::string text;
    i32 value;
  } cases[] = {
      {"1", 1},
      {"2", 2},
      {"2\n", 2},
      {" \t\r\n2", 2},
      {"+2", 2},
      {"-1", -1},
      {"2 already", 2},
      {"12", 12},
      {"0x2", 0},
      {"", 0},
      {"abc", 0},
      {"\xff\0" "2"s, 0},
      {"<html>2</html>", 0},
      {"99999999999999999999999", INT32_MAX},
      {"-99999999999999999999999", INT32_MIN},
      {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(answer_value(c.text.c_str()), c.value) << c.text;
  // A null answer gives 0 as well.
  EXPECT_EQ(answer_value(nullptr), 0);
}

}  // namespace
