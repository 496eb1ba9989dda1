// The command table's rows, in their fixed order, with their defaults.
#include <gtest/gtest.h>

#include <string>

#include "commands/command_table.h"
#include "commands/handlers.h"
#include "core/product.h"
#include "state/settings.h"
#include "tests/commands/command_fixture.h"

namespace {

// Expected shape of one table row; a null setting means the row has no stored value and must
// report is_setting 0.
struct Row {
  const char* name;
  u32 arg_type;
  volatile u32* setting;
  i32 group;
  u32 default_value;
  std::string help;
};

// Indexed like the command table, so row i here must match table row i, and a new command needs
// its expectation inserted at the same place. Help texts are compared verbatim, embedded control
// characters included.
const Row expected_rows[COMMAND_COUNT] = {
    {"help", ARG_TEXT, nullptr, -1, 0, "Show this help message about Velkor"},
    {"rwtrecord", ARG_BOOL, &rwtrecord, 1, 1, "Save the replay with recorded message (Replay With Text)"},
    {"rwtplay", ARG_BOOL, &rwtplay, 1, 1, "Show the game text durring the replay if available (Replay With Text)"},
    {"unshift", ARG_BOOL, &unshift, 0, 0,
     "On azerty keyboard (french layout) it allow you to type hotkeys without pressing shift everytime"},
    {"bwchart", ARG_NONE, nullptr, 3, 0, "Open bwchart with the replay you are currently watching"},
    {"website", ARG_NONE, nullptr, 3, 0, std::string("Open the Velkor website: ") + website_address},
    {"rwtexport", ARG_NONE, nullptr, 1, 0,
     "save the replay comments to a .txt file (in the same directory) and open it with notepad"},
    {"hiderally", ARG_BOOL, &hiderally, 0, 0,
     "Hide the rally point animation when selecting buildings, that was added in patch 1.12"},
    {"enemyselects", ARG_NONE, nullptr, -1, 0,
     "Tell you how many unit of a different player everyone selected (including valid selections)"},
    {"bwac", ARG_BOOL, &bwac, 2, 1,
     "attempt to provide the same features that the great BWAC program by torvin (for test purpose only, dont use "
     "if you dont know what it is)"},
    {"autoreplay", ARG_BOOL, &autoreplay, 1, 1,
     "automaticaly save the replay like in the great Torvin Auto Replay Saver"},
    {"i", ARG_TEXT, nullptr, -1, 0, "instant message to your Miranda contact. Use i nickname message"},
    {"starthidden", ARG_BOOL, &starthidden, 3, 1,
     "Hide the Velkor configuration window when started (it can still be open by double-clicking the marmot icon "
     "in the system tray)"},
    {"r", ARG_TEXT, nullptr, -1, 0,
     "reply to the last guy who whispered you in game, the message you type after \x0D will be sent to him"},
    {"fprecord", ARG_BOOL, &fprecord, 1, 1,
     "Save the replay with first person data (grows replay size),\x0AYou cannot run this option on when the game "
     "already started"},
    {"fpplay", ARG_BOOL, &fpplay, 1, 1, "Enable first person replaying (mouse movement is shown)"},
    {"fpnext", ARG_NONE, nullptr, 1, 0, "Toggle next player in a non-fp replay with interpolation on"},
    {"obsmode", ARG_BOOL, &obsmode, 0, 1, "Observer mode (see units production, player selection realtime)"},
    {"alwayswgt", ARG_BOOL, &alwayswgt, 4, 0, "always try to login to WGTour when using Europe realm"},
    {"saverep", ARG_NONE, nullptr, 1, 0, "Save replay inside a game (EXPERIMENTAL)"},
    {"fpemul", ARG_BOOL, &fpemul, 1, 0, "Enable first person emulation (screen interpolation)"},
    {"apmlive", ARG_BOOL, &apmlive, 0, 0, "Shows APM Live in top right corner of the screen"},
};

using CommandTable = CommandTest;

// Checks every field, takes the default from command_default rather than from the row, and
// requires a handler on every row. Two handlers are also pinned by identity, which catches a row
// wired to the wrong function.
TEST_F(CommandTable, RowsInTheirFixedOrder) {
  for (u32 i = 0; i < COMMAND_COUNT; ++i) {
    const CommandEntry& row = command_table[i];
    const Row& want = expected_rows[i];
    SCOPED_TRACE(want.name);
    EXPECT_STREQ(row.name, want.name);
    EXPECT_EQ(row.help, want.help);
    EXPECT_EQ(row.arg_type, want.arg_type);
    EXPECT_EQ(row.is_setting, want.setting != nullptr ? 1u : 0u);
    EXPECT_EQ(row.setting, want.setting);
    EXPECT_EQ(row.group, want.group);
    EXPECT_EQ(command_default(i), want.default_value);
    EXPECT_NE(row.handler, nullptr) << "every row can be run";
  }
  EXPECT_EQ(command_table[CMD_HIDERALLY].handler, handle_hiderally);
  EXPECT_EQ(command_table[CMD_HELP].handler, handle_help);
}

TEST_F(CommandTable, WithoutAFileEverySettingTakesItsDefault) {
  // Every setting is first set to 7, which no default equals, so any setting that init leaves
  // unwritten fails the check.
  for (const Row& row : expected_rows)
    if (row.setting != nullptr) *row.setting = 7;
  command_table_init();
  for (const Row& row : expected_rows) {
    if (row.setting != nullptr) {
      EXPECT_EQ(*row.setting, row.default_value) << row.name;
    }
  }
  EXPECT_TRUE(shown().empty());
  // Loading without a file prints nothing, and config_file() stays empty.
  EXPECT_EQ(config_file(), "") << "loading writes nothing";
}

TEST_F(CommandTable, FindIsCaseInsensitiveAndWholeName) {
  // Matching ignores case but needs the whole name. "R" finds the one-letter r row, "rwt" finds
  // nothing although rwtrecord begins with it, and an empty name also gives -1.
  EXPECT_EQ(command_find(command_table, COMMAND_COUNT, "RwtPlay"), static_cast<i32>(CMD_RWTPLAY));
  EXPECT_EQ(command_find(command_table, COMMAND_COUNT, "R"), static_cast<i32>(CMD_R));
  EXPECT_EQ(command_find(command_table, COMMAND_COUNT, "rwt"), -1);
  EXPECT_EQ(command_find(command_table, COMMAND_COUNT, ""), -1);
}

}  // namespace
