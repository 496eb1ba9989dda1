#include "tools/velkor-rwt/console_out.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "platform/types.h"

namespace {

constexpr size_t piece_bytes = 4096;  // never more UTF-16 units than bytes

// Bytes from the start of utf8 that end on a character's boundary, at most piece_bytes: a
// character cut between two conversions would come out as two U+FFFD.
size_t piece_length(std::string_view utf8) {
  if (utf8.size() <= piece_bytes) return utf8.size();
  size_t end = piece_bytes;
  for (u32 back = 0; back < 3 && (static_cast<u8>(utf8[end]) & 0xC0) == 0x80; ++back) --end;
  return end;
}

void write_console(HANDLE console, std::string_view utf8) {
  wchar_t wide[piece_bytes];
  while (!utf8.empty()) {
    size_t length = piece_length(utf8);
    int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(length), wide, piece_bytes);
    for (int done = 0; done < units;) {
      DWORD written = 0;
      if (!WriteConsoleW(console, wide + done, static_cast<DWORD>(units - done), &written, nullptr) ||
          written == 0) {
        return;  // a console that takes nothing more: the rest is lost as a closed pipe's would be
      }
      done += static_cast<int>(written);
    }
    utf8.remove_prefix(length);
  }
}

}  // namespace
#endif

void write_out(std::FILE* stream, std::string_view utf8) {
#ifdef _WIN32
  auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    std::fflush(stream);  // what the stream holds was printed before
    write_console(handle, utf8);
    return;
  }
#endif
  std::fwrite(utf8.data(), 1, utf8.size(), stream);
}
