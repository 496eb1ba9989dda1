#include "commands/command_parse.h"

#include "commands/number_text.h"
#include "core/print.h"
#include "core/text.h"

char command_argument_buffer[256] = "";

namespace {

constexpr u32 work_size = 256;

bool is_delimiter(char c) { return c == ' ' || c == '\n'; }

// "on"/"1" and "off"/"0"; false for anything else.
bool parse_switch(const char* text, u32* value) {
  if (equal_nocase(text, "on") || (text[0] == '1' && text[1] == '\0')) {
    *value = 1;
    return true;
  }
  if (equal_nocase(text, "off") || (text[0] == '0' && text[1] == '\0')) {
    *value = 0;
    return true;
  }
  return false;
}

// Checks the argument by the row's type and runs the handler when it is valid.
void run_with_argument(const CommandEntry& row, u32 index, const char* argument) {
  switch (row.arg_type) {
    case ARG_NONE:
      chat_print(PRINT_ERROR, "this command does not take extra parameters");
      return;
    case ARG_UNSIGNED: {
      u32 number = 0;
      if (!parse_unsigned_number(argument, &number)) {
        chat_print(PRINT_ERROR, "invalid number");
        return;
      }
      row.handler(number, 0, index);
      return;
    }
    case ARG_SIGNED: {
      i32 number = 0;
      if (!parse_signed_number(argument, &number)) {
        chat_print(PRINT_ERROR, "invalid signed number");
        return;
      }
      row.handler(static_cast<u32>(number), 0, index);
      return;
    }
    case ARG_BOOL: {
      u32 value = 0;
      if (!parse_switch(argument, &value)) {
        chat_print(PRINT_ERROR, "You must use a binary value : 0 or 1, on or off");
        return;
      }
      row.handler(value, 0, index);
      return;
    }
    case ARG_TEXT:
      copy_text(command_argument_buffer, sizeof command_argument_buffer, argument);
      row.handler(reinterpret_cast<CommandValue>(command_argument_buffer), 0, index);
      return;
    default:
      chat_print(PRINT_ERROR, "Unable to find command type of the data");
      return;
  }
}

}  // namespace

u32 command_parse_in(const CommandEntry* table, u32 count, const char* text) {
  if (text == nullptr || text[0] != '/') return 0;  // a backslash does not introduce a command

  char work[work_size];  // the rest of a longer line is dropped
  copy_text(work, sizeof work, text + 1);
  if (work[0] == '\0') return 1;  // a bare "/" is swallowed

  char* word = work;
  while (is_delimiter(*word)) ++word;
  if (*word == '\0') return 1;
  char* rest = word;
  while (*rest != '\0' && !is_delimiter(*rest)) ++rest;
  if (*rest != '\0') *rest++ = '\0';  // only the one delimiter that ends the word goes

  i32 found = command_find(table, count, word);
  if (found < 0) return 0;  // not ours: the game's own slash commands pass
  const CommandEntry& row = table[found];
  u32 index = static_cast<u32>(found);
  if (row.handler == nullptr) return 1;

  // The argument is taken verbatim: not trimmed, spaces kept.
  if (*rest == '\0')
    row.handler(0, 1, index);
  else
    run_with_argument(row, index, rest);
  return 1;
}

u32 command_parse(const char* text) { return command_parse_in(command_table, COMMAND_COUNT, text); }
