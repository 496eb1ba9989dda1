/*
 * Adapts three chat commands to the command table's handler signature, ignoring all three
 * arguments.
 */
#include "replay/replay_commands.h"

#include "replay/external_open.h"
#include "replay/text_export.h"

void handle_bwchart(CommandValue, u32, u32) { bwchart_open(); }
void handle_website(CommandValue, u32, u32) { website_open(); }
void handle_rwtexport(CommandValue, u32, u32) { rwt_export_run(); }
