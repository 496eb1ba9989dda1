/*
 * Keeps each setting row's value as text under the key of its name, through plat::profile_read and
 * plat::profile_write. Loading parses by the row's argument type and leaves the destination
 * untouched when the text is absent or invalid. Saving formats by type, and both directions report
 * failures in chat. config_path_build must run first; command_table_init calls it before loading.
 */
#include "commands/config_store.h"

#include "commands/number_text.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "core/text.h"
#include "platform/platform.h"

// Empty until config_path_build runs.
char config_path[260] = "";

namespace {

constexpr char config_file_name[] = "Velkor.ini";
constexpr char section[] = "Velkor";
constexpr u32 value_size = 256;

}  // namespace

// No separator is inserted between game_directory and the file name.
void config_path_build() { format_text(config_path, sizeof config_path, "%s%s", game_directory, config_file_name); }

void config_load_row(const CommandEntry& row, volatile u32* destination) {
  char text[value_size];
  plat::profile_read(section, row.name, "", text, sizeof text, config_path);
  if (text[0] == '\0') return;  // absent or empty: the default stays

  bool valid = false;
  u32 value = 0;
  switch (row.arg_type) {
    case ARG_UNSIGNED:
      valid = parse_unsigned_number(text, &value);
      break;
    case ARG_SIGNED: {
      i32 number = 0;
      valid = parse_signed_number(text, &number);
      // Negative values are kept in two's complement, so "-1" is stored as 0xFFFFFFFF.
      value = static_cast<u32>(number);
      break;
    }
    case ARG_BOOL:
      // Only exactly "0" or "1" is accepted. The chat parser's "on" and "off" are not, and are
      // reported as a read error.
      valid = (text[0] == '0' || text[0] == '1') && text[1] == '\0';
      value = text[0] == '1' ? 1 : 0;
      break;
    default:
      return;  // rows of other types are never stored
  }
  if (!valid) {
    chat_print(PRINT_ERROR, "config file read error: %s", row.name);
    return;
  }
  *destination = value;
}

bool config_save_row(const CommandEntry& row, u32 value) {
  char text[value_size];
  switch (row.arg_type) {
    case ARG_UNSIGNED:
      format_text(text, sizeof text, "%lu", static_cast<unsigned long>(value));
      break;
    case ARG_SIGNED:
      // Cast back to i32 first, so 0xFFFFFFFF is written as "-1", which loading reads back to the
      // same bits.
      format_text(text, sizeof text, "%ld", static_cast<long>(static_cast<i32>(value)));
      break;
    case ARG_BOOL:
      if (value > 1) {
        chat_print(PRINT_ERROR, "unable to save config value of %s: not a boolean", row.name);
        return false;
      }
      copy_text(text, sizeof text, value == 1 ? "1" : "0");
      break;
    default:
      chat_print(PRINT_ERROR, "unable to save config value of %s: unknow type", row.name);
      return false;
  }
  // The writer serializes access to the file itself. A file that cannot be written (a folder
  // without write access, a full disk) keeps the old value: the player must know.
  if (!plat::profile_write(section, row.name, text, config_path)) {
    chat_print(PRINT_ERROR, "unable to save config value of %s: %s could not be written", row.name, config_file_name);
    return false;
  }
  return true;
}

void config_load_value(volatile u32* destination, u32 index) {
  if (index < COMMAND_COUNT && destination != nullptr) config_load_row(command_table[index], destination);
}

bool config_save_value(u32 value, u32 index) {
  return index < COMMAND_COUNT && config_save_row(command_table[index], value);
}
