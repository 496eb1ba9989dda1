#pragma once
// The chat commands of the online services; plugin/ puts them into the command table.
#include "commands/command_table.h"

// i: an instant message to a Miranda contact ("i nickname message").
void handle_instant_message(CommandValue value, u32 no_argument, u32 index);
// r: a whisper to the last player who whispered.
void handle_whisper_reply(CommandValue value, u32 no_argument, u32 index);
// alwayswgt: the setting's own handler, then the menu shows the log-in switch, which the
// setting sets only at start-up (wgtour_login_start).
void handle_alwayswgt(CommandValue value, u32 no_argument, u32 index);
