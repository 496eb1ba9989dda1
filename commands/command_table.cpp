/*
 * Holds the 22 command rows in one array that stays writable so start-up code can fill in the
 * handlers, while every other file sees it only as the const command_table. The rows whose handler
 * is null here (bwchart, website, rwtexport, enemyselects, i, r, fpnext, saverep) do nothing until
 * command_handler_set fills them; until then command_parse_in still consumes their lines. Defaults
 * come from the short on_by_default list rather than from the rows, and lookup is a linear,
 * case-blind scan by name.
 */
#include "commands/command_table.h"

#include "commands/handlers.h"
#include "core/product.h"
#include "core/text.h"
#include "state/settings.h"

namespace {

// Constant data from the start, but for the handlers of the rows that act on a subsystem,
// which plugin/ sets at start-up before any thread that reads the table starts.
constinit CommandEntry rows[COMMAND_COUNT] = {
    {"help", "Show this help message about Velkor", ARG_TEXT, 0, handle_help, nullptr, GROUP_NONE},
    {"rwtrecord", "Save the replay with recorded message (Replay With Text)", ARG_BOOL, 1, handle_setting, &rwtrecord,
     GROUP_REPLAY},
    {"rwtplay", "Show the game text durring the replay if available (Replay With Text)", ARG_BOOL, 1, handle_setting,
     &rwtplay, GROUP_REPLAY},
    {"unshift",
     "On azerty keyboard (french layout) it allow you to type hotkeys without pressing shift everytime", ARG_BOOL, 1,
     handle_setting, &unshift, GROUP_GAME_OPTIONS},
    {"bwchart", "Open bwchart with the replay you are currently watching", ARG_NONE, 0, nullptr, nullptr,
     GROUP_PROGRAMS},
    {"website", "Open the Velkor website: " VELKOR_WEBSITE, ARG_NONE, 0, nullptr, nullptr, GROUP_PROGRAMS},
    {"rwtexport", "save the replay comments to a .txt file (in the same directory) and open it with notepad",
     ARG_NONE, 0, nullptr, nullptr, GROUP_REPLAY},
    {"hiderally", "Hide the rally point animation when selecting buildings, that was added in patch 1.12", ARG_BOOL,
     1, handle_hiderally, &hiderally, GROUP_GAME_OPTIONS},
    {"enemyselects",
     "Tell you how many unit of a different player everyone selected (including valid selections)", ARG_NONE, 0,
     nullptr, nullptr, GROUP_NONE},
    {"bwac",
     "attempt to provide the same features that the great BWAC program by torvin (for test purpose only, dont use "
     "if you dont know what it is)",
     ARG_BOOL, 1, handle_setting, &bwac, GROUP_ANTI_CHEAT},
    {"autoreplay", "automaticaly save the replay like in the great Torvin Auto Replay Saver", ARG_BOOL, 1,
     handle_setting, &autoreplay, GROUP_REPLAY},
    {"i", "instant message to your Miranda contact. Use i nickname message", ARG_TEXT, 0, nullptr,
     nullptr, GROUP_NONE},
    {"starthidden",
     "Hide the Velkor configuration window when started (it can still be open by double-clicking the marmot icon "
     "in the system tray)",
     ARG_BOOL, 1, handle_setting, &starthidden, GROUP_PROGRAMS},
    {"r", "reply to the last guy who whispered you in game, the message you type after \r will be sent to him",
     ARG_TEXT, 0, nullptr, nullptr, GROUP_NONE},
    {"fprecord",
     "Save the replay with first person data (grows replay size),\nYou cannot run this option on when the game "
     "already started",
     ARG_BOOL, 1, handle_setting, &fprecord, GROUP_REPLAY},
    {"fpplay", "Enable first person replaying (mouse movement is shown)", ARG_BOOL, 1, handle_setting, &fpplay,
     GROUP_REPLAY},
    {"fpnext", "Toggle next player in a non-fp replay with interpolation on", ARG_NONE, 0, nullptr, nullptr,
     GROUP_REPLAY},
    {"obsmode", "Observer mode (see units production, player selection realtime)", ARG_BOOL, 1, handle_setting,
     &obsmode, GROUP_GAME_OPTIONS},
    {"alwayswgt", "always try to login to WGTour when using Europe realm", ARG_BOOL, 1, handle_setting, &alwayswgt,
     GROUP_WGTOUR},
    {"saverep", "Save replay inside a game (EXPERIMENTAL)", ARG_NONE, 0, nullptr, nullptr, GROUP_REPLAY},
    {"fpemul", "Enable first person emulation (screen interpolation)", ARG_BOOL, 1, handle_setting, &fpemul,
     GROUP_REPLAY},
    {"apmlive", "Shows APM Live in top right corner of the screen", ARG_BOOL, 1, handle_setting, &apmlive,
     GROUP_GAME_OPTIONS},
};

// Settings that start on; every other row starts at 0.
constexpr u32 on_by_default[] = {CMD_RWTRECORD, CMD_RWTPLAY, CMD_BWAC,   CMD_AUTOREPLAY,
                                 CMD_STARTHIDDEN, CMD_FPRECORD, CMD_FPPLAY, CMD_OBSMODE};

}  // namespace

// The reference binds to rows itself, so a handler set later through command_handler_set is seen
// through command_table. Being constinit, it is bound before any dynamic initialisation, so code
// in other files may read it during start-up.
constinit const CommandEntry (&command_table)[COMMAND_COUNT] = rows;

void command_handler_set(u32 index, CommandHandler handler) {
  // Writes the row in place with no lock; an index of COMMAND_COUNT or more is ignored without any
  // report.
  if (index < COMMAND_COUNT) rows[index].handler = handler;
}

u32 command_default(u32 index) {
  // Linear scan of the eight listed indexes: command_default(CMD_FPPLAY), which is 15, finds it
  // and gives 1; command_default(CMD_UNSHIFT), which is 3, is not listed and gives 0.
  for (u32 row : on_by_default)
    if (row == index) return 1;
  // Plain commands and any out-of-range index also land here.
  return 0;
}

// Works on any table and count, not only command_table; count must not exceed the table's length.
// Returns i32 so that -1 stays apart from every valid index.
i32 command_find(const CommandEntry* table, u32 count, const char* name) {
  for (u32 i = 0; i < count; ++i)
    if (table[i].name != nullptr && equal_nocase(table[i].name, name)) return static_cast<i32>(i);
  return -1;
}
