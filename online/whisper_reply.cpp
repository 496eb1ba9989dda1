// The whisper reply: the sender of the last whisper line is noted, fixed as the reply target when
// the chat box opens, and answered with the game's own whisper command.
#include <cstring>

#include "core/game_access.h"
#include "core/game_calls.h"
#include "core/game_memory.h"
#include "core/print.h"
#include "core/text.h"
#include "online/im_bridge.h"

char last_whisperer[33] = "";
char reply_target[33] = "";

namespace {
constexpr std::size_t name_max = 32;
constexpr std::size_t colon_limit = 29;  // the ':' comes before the 30th character
constexpr std::size_t reply_size = 78;   // "/w name message" is cut to 77 characters
}  // namespace

// "<" + prefix + ":" + optional space + name + ">" + message, as "<From: Player7> hi".
void whisper_capture(const char* line) {
  if (line == nullptr || line[0] != '<') return;
  std::size_t colon = 1;
  while (colon < colon_limit && line[colon] != '\0' && line[colon] != ':') ++colon;
  if (colon >= colon_limit || line[colon] != ':') return;
  if (line[colon + 1] == '\0' || line[colon + 2] == '\0') return;
  const char* name = line + colon + 1;
  if (*name == ' ') ++name;
  const char* end = name;
  while (*end != '\0' && *end != '>' && static_cast<std::size_t>(end - name) <= name_max) ++end;
  std::size_t length = static_cast<std::size_t>(end - name);
  if (*end != '>' || length == 0 || length > name_max) return;
  char sender[name_max + 1];
  std::memcpy(sender, name, length);
  sender[length] = '\0';
  // Battle.net names are the same in any letter case.
  if (equal_nocase(sender, local_player_name())) return;
  copy_text(last_whisperer, sizeof last_whisperer, sender);
}

void whisper_reply_latch() {
  if (last_whisperer[0] != '\0') copy_text(reply_target, sizeof reply_target, last_whisperer);
}

void whisper_reply_hint() {
  chat_box_fetch();
  if (chat_box_text_address == 0) return;
  const char* text = game_chars(chat_box_text_address);
  if (text[0] != '\\' || text[1] != 'r' || text[2] != '\0') return;
  if (reply_target[0] == '\0')
    chat_print(PRINT_INFO, "No previous message detected: cant reply");
  else
    chat_print(PRINT_INFO, "Replying to: \"%s\"", reply_target);
}

void whisper_reply_send(const char* message) {
  if (reply_target[0] == '\0') {
    chat_print(PRINT_ERROR, "No previous message detected: sending reply failed");
    return;
  }
  char command[reply_size];
  format_text(command, sizeof command, "/w %s %s", reply_target, message);
  game_send_chat(command);
}
