// The command parser: a line typed in the chat box, parsed over the rows of the real command
// table. The rows keep their names and argument types; their handlers are replaced by a check
// of what the parser promises them (a switch is 0 or 1, a text argument is the terminated
// argument buffer, no argument means value 0), because the real ones write Velkor.ini, open
// programs and send messages. The handlers that stay inside the process (help, which looks up
// its argument in the table, hiderally, fpnext over the stand-in game) run after the check.
#include <cstring>
#include <string>

#include "commands/command_parse.h"
#include "commands/command_table.h"
#include "commands/handlers.h"
#include "fuzz/fuzz_support.h"
#include "game/game_commands.h"
#include "plugin/wiring.h"
#include "state/match_state.h"

namespace {

CommandEntry checked_table[COMMAND_COUNT];
u32 handler_calls = 0;

bool stays_inside(CommandHandler handler) {
  return handler == handle_help || handler == handle_hiderally || handler == handle_fpnext;
}

void checked_handler(CommandValue value, u32 no_argument, u32 index) {
  ++handler_calls;
  FUZZ_CHECK(index < COMMAND_COUNT && no_argument <= 1);
  const CommandEntry& row = command_table[index];
  if (no_argument != 0) {
    FUZZ_CHECK(value == 0);
  } else {
    switch (row.arg_type) {
      case ARG_BOOL:
        FUZZ_CHECK(value <= 1);
        break;
      case ARG_TEXT:
        FUZZ_CHECK(value == reinterpret_cast<CommandValue>(command_argument_buffer));
        FUZZ_CHECK(strnlen(command_argument_buffer, sizeof command_argument_buffer) < sizeof command_argument_buffer);
        FUZZ_CHECK(command_argument_buffer[0] != '\0');
        break;
      case ARG_NONE:
        FUZZ_CHECK(!"a row without argument got one");
        break;
      default:
        break;
    }
  }
  if (stays_inside(row.handler)) row.handler(value, no_argument, index);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_game_start();
  subsystems_connect();  // every row with its handler, as at the plugin's start-up
  for (u32 i = 0; i < COMMAND_COUNT; ++i) {
    checked_table[i] = command_table[i];
    if (checked_table[i].handler != nullptr) checked_table[i].handler = checked_handler;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  // The chat box's line: text up to its NUL.
  std::string line(reinterpret_cast<const char*>(data), size);
  handler_calls = 0;
  match = MatchState{};
  match.fp_player = -1;
  match.is_replay = size % 2;
  u32 consumed = command_parse_in(checked_table, COMMAND_COUNT, line.c_str());
  FUZZ_CHECK(consumed <= 1 && handler_calls <= 1);
  if (line.c_str()[0] != '/') FUZZ_CHECK(consumed == 0);
  if (handler_calls == 1) FUZZ_CHECK(consumed == 1);
  fuzz_game_settle();
  return 0;
}
