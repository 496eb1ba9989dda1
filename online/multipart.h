#pragma once
// The multipart/form-data body of a replay upload post, byte for byte the same on every
// platform, and the reading of the web host's answer.
#include "platform/types.h"

inline constexpr u32 upload_chunk_size = 5000;
inline constexpr u32 boundary_length = 39;

struct FormPair {
  const char* name;
  const char* value;
};

// The C library's generator as Windows has it (msvcrt's rand: 0 to 32767), so that a seed
// gives the same numbers on every build. Each post has its own.
struct CRandom {
  u32 state;
  u32 next();
};

// 27 hyphens and "%04X%04X%04X" of three numbers of the generator seeded with seed.
void multipart_boundary(u32 seed, char out[boundary_length + 1]);

// The name of a file as it stands between the double quotes of "filename=": a double quote,
// CR and LF are written %22, %0D and %0A (the form encoding of HTML), so no path can end the
// quoted text or the header line. Returns the length, writing at most size - 1 characters
// (out may be null to measure).
u32 multipart_file_name(const char* path, char* out, u32 size);

struct MultipartBody {
  u8* data = nullptr;  // from the process heap
  u32 length = 0;
};

// The body: each pair ("--" boundary, Content-Disposition with the name, an empty line, the
// value), then, when file_path is given, the file part named "upload_file" with the chunk's
// bytes (upload_chunk_size bytes at chunk_index * upload_chunk_size, fewer at the end of the
// file), then the closing line; every line ends with CR LF. False when the file cannot be
// opened or read, or memory runs out (nothing to free then).
bool multipart_build(const char* boundary, const FormPair* pairs, u32 pair_count, const char* file_path,
                     u32 chunk_index, MultipartBody* out);
void multipart_free(MultipartBody* body);

// The answer read as a decimal integer the way atoi reads it (leading white space, a sign,
// digits, anything after them ignored; no digits read as 0), with the value held within the
// range of a 32-bit integer whatever the text.
i32 answer_value(const char* text);
