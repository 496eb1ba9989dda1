// The action rows. Their work belongs to the replay, game and online features, which fill
// these bodies; until then a row runs and does nothing.
#include "commands/handlers.h"
#include "core/print.h"
#include "game/first_person.h"
#include "online/im_bridge.h"
#include "replay/external_open.h"
#include "replay/text_export.h"

namespace {
// The i and r rows: the argument text, or null after saying that one is needed.
const char* message_or_say(CommandValue value, u32 no_argument) {
  if (no_argument != 0 || value == 0) {
    chat_print(PRINT_INFO, "You must type the message to be sent");
    return nullptr;
  }
  return reinterpret_cast<const char*>(value);
}
}  // namespace

void handle_bwchart(CommandValue, u32, u32) { bwchart_open(); }
void handle_website(CommandValue, u32, u32) { website_open(); }
void handle_rwtexport(CommandValue, u32, u32) { rwt_export_run(); }
void handle_enemyselects(CommandValue, u32, u32) {}
void handle_instant_message(CommandValue value, u32 no_argument, u32) {
  if (const char* message = message_or_say(value, no_argument)) im_send(message);
}
void handle_whisper_reply(CommandValue value, u32 no_argument, u32) {
  if (const char* message = message_or_say(value, no_argument)) whisper_reply_send(message);
}
void handle_fpnext(CommandValue, u32, u32) { fpnext(); }
void handle_saverep(CommandValue, u32, u32) {}
