// The help command: a fixed list of the commands worth knowing, or the help of one command.
#include "commands/handlers.h"
#include "core/print.h"

namespace {

// Fixed text, not generated from the table: it names only the commands meant for players.
constexpr char command_list[] =
    "help rwtrecord rwtplay fprecord fpplay fpemul obsmode rwtexport unshift bwchart website autoreplay apmlive";

}  // namespace

const char* help_argument_line(u32 arg_type) {
  switch (arg_type) {
    case ARG_NONE: return "This command doesnt accept any parameters";
    case ARG_UNSIGNED: return "Accepted values : positive number";
    case ARG_SIGNED: return "Accepted values : positive or negative number";
    case ARG_BOOL: return "Accepted values : \"on\" or \"off\" (without the quotes)";
    case ARG_TEXT: return "Accepted values : text";
    default: return "error: unknow argument type";
  }
}

void handle_help(CommandValue value, u32 no_argument, u32) {
  if (no_argument != 0 || value == 0) {
    chat_print(PRINT_INFO, "Command list:");
    chat_print(PRINT_INFO, "%s", command_list);
    chat_print(PRINT_INFO, "type /help followed by a command name to get help on this command");
    return;
  }
  const char* name = reinterpret_cast<const char*>(value);
  i32 found = command_find(command_table, COMMAND_COUNT, name);
  if (found < 0) {
    chat_print(PRINT_ERROR, "Command unknow, type /help for the command list");
    return;
  }
  const CommandEntry& row = command_table[found];
  chat_print(PRINT_INFO, "%s", row.help);
  chat_print(PRINT_INFO, "%s", help_argument_line(row.arg_type));
}
