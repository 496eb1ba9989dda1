// The help command: its fixed list and the help of one command.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/command_parse.h"
#include "commands/handlers.h"
#include "tests/commands/command_fixture.h"

namespace {

using Help = CommandTest;
using Lines = std::vector<std::string>;

// The list printed for /help with no name, whatever the case of the command and with or without a
// trailing blank.
const Lines list = {
    "Command list:",
    "help rwtrecord rwtplay fprecord fpplay fpemul obsmode rwtexport unshift bwchart website autoreplay apmlive",
    "type /help followed by a command name to get help on this command"};
// The reply for any name not found. It is also the reply when the argument carries extra words or
// starts with a second blank, because the whole argument is taken as the name.
const std::string unknown = "\x06" "Command unknow, type /help for the command list";

// Matching of the command name ignores case, as "RwtPlay" shows. Names missing from the printed
// list, such as fpnext and r, still have their own help.
TEST_F(Help, ListAndPerCommandLines) {
  struct Case {
    const char* line;
    Lines shown;
  } cases[] = {
      {"/help", list},
      {"/HELP ", list},
      {"/help fpnext", {"Toggle next player in a non-fp replay with interpolation on",
                        "This command doesnt accept any parameters"}},
      {"/help RwtPlay", {"Show the game text durring the replay if available (Replay With Text)",
                         "Accepted values : \"on\" or \"off\" (without the quotes)"}},
      {"/help help", {"Show this help message about Velkor", "Accepted values : text"}},
      {"/help r", {"reply to the last guy who whispered you in game, the message you type after \r will be sent to him",
                   "Accepted values : text"}},
      {"/help nothing", {unknown}},
      {"/help rwtplay x", {unknown}},  // the whole argument is the name
      {"/help  rwtplay", {unknown}},
  };
  // Each line counts as handled (1), even when the name is unknown.
  for (const auto& c : cases) {
    EXPECT_EQ(command_parse(c.line), 1u) << c.line;
    EXPECT_EQ(shown(), c.shown) << c.line;
  }
}

TEST_F(Help, RunFromTheWindowListsTheCommands) {
  // Called directly through the table with (0, 1, CMD_HELP), the handler prints the same list as
  // the typed command.
  command_table[CMD_HELP].handler(0, 1, CMD_HELP);
  EXPECT_EQ(shown(), list);
}

TEST_F(Help, ArgumentLineOfEveryType) {
  const char* lines[] = {"This command doesnt accept any parameters", "Accepted values : positive number",
                         "Accepted values : positive or negative number",
                         "Accepted values : \"on\" or \"off\" (without the quotes)", "Accepted values : text",
                         "error: unknow argument type"};
  // Types 0 to 4 get their own lines, and type 5 already gets the error text. The check at the u32
  // maximum shows that any larger type falls back to the same line.
  for (u32 type = 0; type < 6; ++type) EXPECT_STREQ(help_argument_line(type), lines[type]) << type;
  EXPECT_STREQ(help_argument_line(0xFFFFFFFFu), "error: unknow argument type");
}

}  // namespace
