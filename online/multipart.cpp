/*
 * Builds a multipart/form-data body in two passes of one writer. The first pass only counts bytes
 * and has no buffer. The second fills a heap block of exactly that size, so both passes must emit
 * the same bytes in the same order. The optional file part carries one upload_chunk_size slice of
 * a file, read from disk on each build, and the file name is escaped in place. A seeded generator
 * gives the boundary, and answer_value reads the host's reply as a clamped integer.
 */
#include "online/multipart.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"

u32 CRandom::next() {
  // The state wraps modulo 2^32 and bits 16 to 30 are returned, so every result is 0 to 32767 and
  // fits in four hex digits.
  state = state * 214013u + 2531011u;
  return (state >> 16) & 0x7FFF;
}

void multipart_boundary(u32 seed, char out[boundary_length + 1]) {
  CRandom random{seed};
  std::memset(out, '-', 27);
  u32 a = random.next();
  u32 b = random.next();
  u32 c = random.next();
  // Twenty-seven hyphens plus three four-digit fields make exactly boundary_length characters, and
  // the terminator lands at out[39].
  std::snprintf(out + 27, boundary_length + 1 - 27, "%04X%04X%04X", a, b, c);
}

u32 multipart_file_name(const char* path, char* out, u32 size) {
  u32 length = 0;
  auto put = [&](const char* piece, u32 n) {
    // length keeps counting past size, so the return is the full encoded length even when out is
    // cut short; for example a"b gives a%22b, length 5, and with size 4 only a%2 is stored.
    for (u32 i = 0; i < n; ++i, ++length)
      if (out != nullptr && length + 1 < size) out[length] = piece[i];
  };
  for (const char* p = path; *p != '\0'; ++p) {
    if (*p == '"')
      put("%22", 3);
    else if (*p == '\r')
      put("%0D", 3);
    else if (*p == '\n')
      put("%0A", 3);
    else
      put(p, 1);
  }
  if (out != nullptr && size > 0) out[length < size ? length : size - 1] = '\0';
  return length;
}

namespace {

constexpr char crlf[] = "\r\n";
constexpr char disposition[] = "Content-Disposition: form-data; name=\"";
constexpr char file_type[] = "Content-Type: application/octet-stream";

// Appends to a body whose room was measured before; with data null it only counts.
struct Writer {
  u8* data;
  u32 length;
  void put(const void* bytes, u32 n) {
    if (data != nullptr) std::memcpy(data + length, bytes, n);
    length += n;
  }
  void put(const char* text) { put(text, static_cast<u32>(std::strlen(text))); }
};

// The chunk's bytes: up to upload_chunk_size at its offset.
bool read_chunk(const char* path, u32 chunk_index, u8* out, u32* length) {
  u64 offset = static_cast<u64>(chunk_index) * upload_chunk_size;
  // fseek takes a long, so an offset beyond LONG_MAX is refused; chunk 3, for example, starts at
  // byte 15000.
  if (offset > static_cast<u64>(LONG_MAX)) return false;
  std::FILE* file = plat::file_open(path, "rb");
  if (file == nullptr) return false;
  bool ok = std::fseek(file, static_cast<long>(offset), SEEK_SET) == 0;
  // A short read at the end of the file is a valid last chunk; only ferror marks a failure.
  std::size_t got = ok ? std::fread(out, 1, upload_chunk_size, file) : 0;
  ok = ok && std::ferror(file) == 0;
  std::fclose(file);
  *length = static_cast<u32>(got);
  return ok;
}

void write_body(Writer* w, const char* boundary, const FormPair* pairs, u32 pair_count, const char* file_path,
                const u8* chunk, u32 chunk_length, u32 name_length) {
  for (u32 i = 0; i < pair_count; ++i) {
    w->put("--");
    w->put(boundary);
    w->put(crlf);
    w->put(disposition);
    w->put(pairs[i].name);
    w->put("\"");
    w->put(crlf);
    w->put(crlf);
    w->put(pairs[i].value);
    w->put(crlf);
  }
  if (file_path != nullptr) {
    w->put("--");
    w->put(boundary);
    w->put(crlf);
    w->put(disposition);
    w->put("upload_file\"; filename=\"");
    // The measuring pass writes nothing here but still advances by name_length, so both passes
    // count the name alike; the size name_length + 1 lets every character of the name fit.
    if (w->data != nullptr) multipart_file_name(file_path, reinterpret_cast<char*>(w->data + w->length), name_length + 1);
    w->length += name_length;
    w->put("\"");
    w->put(crlf);
    w->put(file_type);
    w->put(crlf);
    w->put(crlf);
    w->put(chunk, chunk_length);
    w->put(crlf);
  }
  w->put("--");
  w->put(boundary);
  w->put("--");
  w->put(crlf);
}

}  // namespace

bool multipart_build(const char* boundary, const FormPair* pairs, u32 pair_count, const char* file_path,
                     u32 chunk_index, MultipartBody* out) {
  *out = MultipartBody{};
  u8* chunk = nullptr;
  u32 chunk_length = 0;
  u32 name_length = 0;
  if (file_path != nullptr) {
    chunk = static_cast<u8*>(plat::heap_alloc(upload_chunk_size));
    if (chunk == nullptr || !read_chunk(file_path, chunk_index, chunk, &chunk_length)) {
      plat::heap_free(chunk);
      return false;
    }
    name_length = multipart_file_name(file_path, nullptr, 0);
  }
  Writer measure{nullptr, 0};
  write_body(&measure, boundary, pairs, pair_count, file_path, chunk, chunk_length, name_length);
  // One byte more: the file name is written with its terminator, which the next line overwrites.
  Writer fill{static_cast<u8*>(plat::heap_alloc(measure.length + 1)), 0};
  if (fill.data != nullptr) write_body(&fill, boundary, pairs, pair_count, file_path, chunk, chunk_length, name_length);
  plat::heap_free(chunk);
  if (fill.data == nullptr) return false;
  out->data = fill.data;
  out->length = fill.length;
  return true;
}

void multipart_free(MultipartBody* body) {
  plat::heap_free(body->data);
  *body = MultipartBody{};
}

i32 answer_value(const char* text) {
  if (text == nullptr) return 0;
  const char* p = text;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  std::int64_t value = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    value = value * 10 + (*p - '0');
    // Holding the value at INT32_MAX + 1 lets a minus sign reach INT32_MIN exactly; without a sign
    // the value is later lowered to INT32_MAX, so "99999999999" gives 2147483647.
    if (value > static_cast<std::int64_t>(INT32_MAX) + 1) value = static_cast<std::int64_t>(INT32_MAX) + 1;  // held, no overflow
  }
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  return static_cast<i32>(value);
}
