/*
 * Fixed-size text buffers that always end in a terminator. copy_text is the base that append_text
 * builds on, format_text wraps format_text_v around its variable arguments, and the rest compare,
 * scan or rewrite text. Each writer given a size above zero leaves out terminated; a size of zero
 * leaves out untouched.
 */
#include "core/text.h"

#include <cstdio>
#include <cstring>

std::size_t copy_text(char* out, std::size_t size, const char* text) {
  if (size == 0) return 0;
  std::size_t n = 0;
  // A null text copies nothing and gives an empty string; "hello" into a size of 4 gives "hel" and
  // returns 3.
  if (text != nullptr)
    while (n + 1 < size && text[n] != '\0') {
      out[n] = text[n];
      ++n;
    }
  out[n] = '\0';
  return n;
}

std::size_t append_text(char* out, std::size_t size, const char* text) {
  // strnlen is bounded, so a buffer with no terminator within size is not read beyond it and comes
  // back unchanged, its length reported as size.
  std::size_t used = strnlen(out, size);
  if (used >= size) return used;
  return used + copy_text(out + used, size - used, text);
}

bool format_text_v(char* out, std::size_t size, const char* format, va_list args) {
  if (size == 0) return false;
  // vsnprintf returns the length the whole text needs, so a result of size or more means the text
  // was cut: 10 characters into a size of 8 keep 7 and answer false.
  int wanted = std::vsnprintf(out, size, format, args);
  // A negative result leaves the buffer's contents unspecified, so it is emptied.
  if (wanted < 0) out[0] = '\0';
  out[size - 1] = '\0';
  return wanted >= 0 && static_cast<std::size_t>(wanted) < size;
}

bool format_text(char* out, std::size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  bool whole = format_text_v(out, size, format, args);
  va_end(args);
  return whole;
}

namespace {
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool equal_nocase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (lower(*a) != lower(*b)) return false;
    // Reached only when both characters matched, so both texts end here together.
    if (*a == '\0') return true;
  }
}

// At most n characters are compared; texts that end together before n are equal, and n of 0 is
// always equal.
bool equal_nocase_n(const char* a, const char* b, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
    if (a[i] == '\0') return true;
  }
  return true;
}

const char* path_file_name(const char* path) {
  const char* name = path;
  for (const char* p = path; *p != '\0'; ++p)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

void text_unbreak(char* text) {
  for (char* c = text; *c != '\0'; ++c)
    if (*c == '\r' || *c == '\n' || *c == '\v' || *c == '\f') *c = ' ';
}

void text_escape_controls(char* out, std::size_t size, const char* text) {
  if (size == 0) return;
  static const char digits[] = "0123456789abcdef";
  std::size_t length = 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c != 0; ++c) {
    bool control = *c < 0x20;
    // Space is checked for the whole escape first: "a\x01" in a size of 5 stops after "a". Bytes
    // from 0x7F up are copied unchanged.
    if (length + (control ? 4 : 1) > size - 1) break;
    if (control) {
      out[length++] = '\\';
      out[length++] = 'x';
      out[length++] = digits[*c >> 4];
      out[length++] = digits[*c & 0xF];
    } else {
      out[length++] = static_cast<char>(*c);
    }
  }
  out[length] = '\0';
}
