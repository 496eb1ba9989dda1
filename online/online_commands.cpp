/*
 * Chat command handlers that take the typed argument text and pass it to the instant-message or
 * whisper sender, plus a setting handler that also shows the log-in switch in the menu.
 */
#include "online/online_commands.h"

#include "commands/handlers.h"
#include "core/print.h"
#include "online/im_bridge.h"
#include "online/ladder_switch.h"

namespace {
// The i and r rows: the argument text, or null after saying that one is needed.
const char* message_or_say(CommandValue value, u32 no_argument) {
  // A missing argument shows up either as the flag or as a zero value; both print the same hint.
  if (no_argument != 0 || value == 0) {
    chat_print(PRINT_INFO, "You must type the message to be sent");
    return nullptr;
  }
  return reinterpret_cast<const char*>(value);
}
}  // namespace

void handle_instant_message(CommandValue value, u32 no_argument, u32) {
  if (const char* message = message_or_say(value, no_argument)) im_send(message);
}

void handle_whisper_reply(CommandValue value, u32 no_argument, u32) {
  if (const char* message = message_or_say(value, no_argument)) whisper_reply_send(message);
}

void handle_alwayswgt(CommandValue value, u32 no_argument, u32 index) {
  handle_setting(value, no_argument, index);
  wgtour_login_show();
}
