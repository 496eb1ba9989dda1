#pragma once
// Bounded text helpers: every buffer the plugin fills is fixed-size and always terminated.
#include <cstdarg>
#include <cstddef>

// Copies at most size - 1 characters and terminates; returns the length copied.
std::size_t copy_text(char* out, std::size_t size, const char* text);
// Appends within the buffer's size; returns the new length.
std::size_t append_text(char* out, std::size_t size, const char* text);
// Bounded formatting; the result is cut to size - 1 characters and terminated. True when the
// whole text fit: a cut path names another file, and is not to be used.
bool format_text(char* out, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool format_text_v(char* out, std::size_t size, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
// Outside text (a datagram another program sent) kept to one line: CR, LF, VT and FF become
// spaces; the game's colour codes and every other byte stay.
void text_unbreak(char* text);
// Outside text for the debug log: each byte below 0x20 written as \xNN, never cut inside an
// escape; the result cut to size - 1 characters and terminated.
void text_escape_controls(char* out, std::size_t size, const char* text);
// ASCII comparison without regard to letter case.
bool equal_nocase(const char* a, const char* b);
bool equal_nocase_n(const char* a, const char* b, std::size_t n);
// The part of a path after its last separator (backslash, or slash on the stand-in).
const char* path_file_name(const char* path);
