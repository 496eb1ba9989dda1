// Whisper lines: every line the game prints, as the whisper reply reads it (whisper_capture
// notes the sender of "<From: name> message"), then the reply of the r command to whoever was
// noted. The input is lines, each ending in its NUL; the last line is also the reply's message.
// A noted sender must be a name of 1 to 32 characters that stood between the line's ':' (and
// its optional space) and the '>', never the player's own name; the reply sent must be
// "/w NAME MESSAGE" cut to 77 characters.
#include <cstring>
#include <string>
#include <vector>

#include "core/game_map.h"
#include "core/text.h"
#include "fuzz/fuzz_support.h"
#include "online/im_bridge.h"
#include "tests/support/fake_game.h"

namespace {

// The sender the line names when it is a whisper, else "" (what whisper_capture promises).
bool names_sender(const std::string& line, const std::string& sender) {
  if (sender.empty() || sender.size() > 32 || line.empty() || line[0] != '<') return false;
  std::size_t colon = line.find(':');
  if (colon == std::string::npos || colon >= 29) return false;
  std::size_t name = colon + 1;
  if (name < line.size() && line[name] == ' ') ++name;
  return line.compare(name, sender.size(), sender) == 0 && name + sender.size() < line.size() &&
         line[name + sender.size()] == '>' && sender.find('>') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_game_start();
  copy_text(game::local_player_name.chars(), 32, "Alice");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  last_whisperer[0] = reply_target[0] = '\0';
  std::string last_line;
  for (std::size_t at = 0; at < input.size() || at == 0;) {
    std::string line = input.c_str() + at;
    std::string before = last_whisperer;
    whisper_capture(line.c_str());
    std::string after = last_whisperer;
    FUZZ_CHECK(after.size() <= 32);
    if (after != before || names_sender(line, after)) {
      FUZZ_CHECK(names_sender(line, after));
      FUZZ_CHECK(!equal_nocase(after.c_str(), "Alice"));
    }
    last_line = line;
    at += line.size() + 1;
    if (at > input.size()) break;
  }

  whisper_reply_latch();
  FUZZ_CHECK(std::strcmp(reply_target, last_whisperer) == 0);
  whisper_reply_send(last_line.c_str());
  std::vector<GameCall> sent = fake_game().calls_to("send_chat");
  if (reply_target[0] == '\0') {
    FUZZ_CHECK(sent.empty());
  } else {
    std::string whole = std::string("/w ") + reply_target + " " + last_line;
    FUZZ_CHECK(sent.size() == 1 && sent[0].text == whole.substr(0, 77));
  }
  fuzz_game_settle();
  return 0;
}
