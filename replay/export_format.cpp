/*
 * Builds the plain-text export lines of a replay's chat: the frame count becomes a game-time
 * prefix, then the text and CRLF follow.
 */
#include "replay/export_format.h"

#include <cstring>

namespace {

void two_digits(char* out, u32 value) {
  out[0] = static_cast<char>('0' + value / 10);
  out[1] = static_cast<char>('0' + value % 10);
}

}  // namespace

// 23 frames make a second, 1380 a minute, 82800 an hour: frame 1403 gives "00:01:01 ".
void format_game_time(char out[game_time_size], u32 frame) {
  u32 hours = frame / 82800;
  two_digits(out, hours > 99 ? 99 : hours);
  out[2] = ':';
  two_digits(out + 3, frame / 1380 % 60);
  out[5] = ':';
  two_digits(out + 6, frame / 23 % 60);
  out[8] = ' ';
  out[9] = '\0';
}

u32 text_export_line(char out[export_line_size], u32 frame, const char* text) {
  format_game_time(out, frame);
  // At most 9 + 1011 + 2 + 1 = 1023 bytes, within the 1024-byte line.
  u32 length = game_time_size - 1;
  std::size_t n = strnlen(text, export_text_max);
  std::memcpy(out + length, text, n);
  length += static_cast<u32>(n);
  out[length++] = '\r';
  out[length++] = '\n';
  out[length] = '\0';
  return length;
}
