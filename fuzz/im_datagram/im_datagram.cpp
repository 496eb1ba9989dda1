// IM datagrams: what arrives from the instant-messaging side on the bridge's UDP port, shown as
// the listener shows it (im_datagram_show over the listener's buffer), during a game, a replay
// or neither (the input's first byte). The line the player sees must be the datagram's text up
// to its first NUL, cut to 80 characters and ".." in a game or replay, and to the chat line's
// 255 characters otherwise, its line breaks (CR, LF, VT, FF) shown as spaces; a text is never
// taken as a format.
#include <cstring>
#include <string>
#include <vector>

#include "core/print.h"
#include "fuzz/fuzz_support.h"
#include "online/im_bridge.h"
#include "state/match_state.h"
#include "tests/support/fake_game.h"

namespace {

// The listener's buffer: the largest datagram and its terminator.
std::vector<char> buffer(im_datagram_max + 1);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_game_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (size == 0) return 0;
  match = MatchState{};
  match.is_live_game = data[0] & 1;
  match.is_replay = (data[0] >> 1) & 1;
  bool cut_in_game = match.is_live_game != 0 || match.is_replay != 0;
  std::size_t received = size - 1;
  if (received > static_cast<std::size_t>(im_datagram_max)) received = im_datagram_max;
  std::memcpy(buffer.data(), data + 1, received);
  std::memset(buffer.data() + received, 'x', buffer.size() - received);  // no terminator left from before

  im_datagram_show(buffer.data(), static_cast<int>(received));

  std::string text(reinterpret_cast<const char*>(data + 1), received);
  text = text.c_str();  // up to the first NUL
  if (cut_in_game && text.size() > 80) text = text.substr(0, 80) + "..";
  if (text.size() > 255) text.resize(255);
  for (char& c : text)
    if (c == '\r' || c == '\n' || c == '\v' || c == '\f') c = ' ';
  chat_queue_drain();
  std::vector<std::string> shown = fake_game().printed();
  FUZZ_CHECK(shown.size() == 1 && shown[0] == text);
  fuzz_game_settle();
  return 0;
}
