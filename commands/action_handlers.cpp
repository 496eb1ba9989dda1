// The action rows. Their work belongs to the replay, game and online features, which fill
// these bodies; until then a row runs and does nothing.
#include "commands/handlers.h"
#include "game/first_person.h"

void handle_bwchart(CommandValue, u32, u32) {}
void handle_website(CommandValue, u32, u32) {}
void handle_rwtexport(CommandValue, u32, u32) {}
void handle_instant_message(CommandValue, u32, u32) {}
void handle_whisper_reply(CommandValue, u32, u32) {}
void handle_fpnext(CommandValue, u32, u32) { fpnext(); }
