#pragma once
// UTF-8 text onto standard output or error, readable in a Windows console whatever its code
// page: a console takes UTF-16, a file or a pipe takes the UTF-8 bytes as they are.
#include <cstdio>
#include <string_view>

// Writes utf8 to stream: through WriteConsoleW when stream is a Windows console, else as bytes
// (always on Linux). Ill-formed UTF-8 reaches a console as U+FFFD.
void write_out(std::FILE* stream, std::string_view utf8);
