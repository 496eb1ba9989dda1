#include "replay/autoreplay.h"

#include <cstring>

#include "core/ansi_text.h"
#include "core/game_map.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "core/text.h"
#include "platform/code_page.h"
#include "platform/folders.h"
#include "platform/platform.h"

char autoreplay_rwt_name[autoreplay_name_size] = {};

namespace {

constexpr char folder_name[] = "maps\\replays\\autoreplay\\";
constexpr char replay_folder[] = "maps\\replays\\";
constexpr char replay_ending[] = ".rep";
constexpr i32 number_limit = 9999;  // four digits, and 9999 itself is never handed out
constexpr u32 name_characters = 6;  // bytes of each player's name
constexpr u32 players_text_limit = 23;
// What Windows refuses in a file name besides the control bytes: '?' and '*' are its wildcards.
constexpr char forbidden[] = "\"*/:<>?\\|";
constexpr char replacement = '-';

// A game whose replay is not saved automatically says why, in the debug log only.
void not_saved(const char* why) { chat_print(PRINT_LOG, "Autoreplay not saved: %s", why); }

// A folder we may write the game's replays into: created when missing (its last level only),
// never one that is hidden or a system folder, or no folder at all.
bool folder_ready(const char* folder) {
  char why[300];
  u32 error = 0;
  u32 attributes = plat::file_attributes(folder, &error);
  if (attributes == plat::INVALID_FILE_ATTRIBUTES_) {
    if (error == plat::ERROR_FILE_NOT_FOUND_ && plat::folder_create(folder)) return true;
    if (error == plat::ERROR_FILE_NOT_FOUND_)
      format_text(why, sizeof why, "the folder \"%s\" cannot be created", folder);
    else
      format_text(why, sizeof why, "\"%s\" cannot be read (error %u)", folder, error);
  } else if ((attributes & plat::FILE_ATTRIBUTE_DIRECTORY_) == 0) {
    format_text(why, sizeof why, "\"%s\" is no folder", folder);
  } else if ((attributes & (plat::FILE_ATTRIBUTE_HIDDEN_ | plat::FILE_ATTRIBUTE_SYSTEM_)) != 0) {
    format_text(why, sizeof why, "\"%s\" is hidden or a system folder", folder);
  } else {
    return true;
  }
  not_saved(why);
  return false;
}

i32 leading_number(const char* name) {
  i32 number = 0;
  for (u32 i = 0; i < 4; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

// " Alice Bob_th ...": the first letters of each taking part, cut to 23 bytes. The cuts keep the
// characters of a double-byte code page whole: half a character would join the next space, or
// the ".rep" of the file name.
void players_text(char* out, u32 size, u32 code_page) {
  out[0] = '\0';
  for (u32 slot = 0; slot < game::player_name_table.count; ++slot) {
    u32 entry = game::player_name_table.entry(slot);
    const char* name = game_chars(entry);
    if (game::player_name_record::occupied.get(entry) == 0 || name[0] == '\0') continue;
    std::size_t length = ansi_whole_length(name, name_characters, code_page);
    if (length == 0) continue;  // half a character and nothing else
    char part[1 + name_characters + 1] = " ";
    std::memcpy(part + 1, name, length);
    part[1 + length] = '\0';
    append_text(out, size, part);
  }
  out[ansi_whole_length(out, players_text_limit, code_page)] = '\0';
}

}  // namespace

i32 autoreplay_next_number() {
  char folder[260];
  if (!format_text(folder, sizeof folder, "%s%s", game_directory, folder_name)) {
    not_saved("the replay's folder would be longer than 259 characters");
    return -1;
  }
  if (!folder_ready(folder)) return -1;
  char pattern[260];
  if (!format_text(pattern, sizeof pattern, "%s????*%s", folder, replay_ending)) {
    not_saved("the replay's path would be longer than 259 characters");
    return -1;
  }
  i32 highest = 0;
  plat::FoundFile found;
  if (plat::FindHandle search = plat::find_first(pattern, &found)) {
    do {
      i32 number = leading_number(found.name);
      if (number > highest) highest = number;
      if (number == number_limit) break;
    } while (plat::find_next(search, &found));
    plat::find_close(search);
  }
  i32 next = highest + 1;
  if (next < number_limit) return next;
  char why[300];
  format_text(why, sizeof why, "no number is left in \"%s\" (%04d is the last)", folder, number_limit - 1);
  not_saved(why);
  return -1;
}

void filename_sanitize(char* text) {
  // A lead byte's partner is part of its character, whatever its value (a Japanese character's
  // second byte may be that of a backslash); the code page decides.
  u32 code_page = plat::system_code_page();
  while (std::size_t size = ansi_char_size(text, code_page)) {
    auto c = static_cast<unsigned char>(*text);
    if (size == 1 && (c < 0x20 || std::strchr(forbidden, c) != nullptr)) *text = replacement;
    text += size;
  }
}

void autoreplay_name(char* name) {
  name[0] = '\0';
  i32 number = autoreplay_next_number();
  if (number < 0) return;
  char players[64];
  players_text(players, sizeof players, plat::system_code_page());
  filename_sanitize(players);
  format_text(name, autoreplay_name_size, "autoreplay\\%04d%s", number, players);

  char path[260];
  char why[300];
  u32 error = 0;
  if (!format_text(path, sizeof path, "%s%s%s%s", game_directory, replay_folder, name, replay_ending)) {
    not_saved("the replay's path would be longer than 259 characters");
  } else if (plat::file_attributes(path, &error) != plat::INVALID_FILE_ATTRIBUTES_) {
    format_text(why, sizeof why, "\"%s\" exists already", path);
    not_saved(why);
  } else if (error != plat::ERROR_FILE_NOT_FOUND_) {
    format_text(why, sizeof why, "\"%s\" cannot be read (error %u)", path, error);
    not_saved(why);
  } else {
    format_text(autoreplay_rwt_name, sizeof autoreplay_rwt_name, "%s%s", name, replay_ending);
    return;
  }
  name[0] = '\0';
}

bool autoreplay_check_saved() {
  char path[260];
  if (!format_text(path, sizeof path, "%s%s%s", game_directory, replay_folder, autoreplay_rwt_name)) return false;
  if (plat::file_exists(path)) return true;
  char why[300];
  format_text(why, sizeof why, "the game wrote no \"%s\"", path);
  not_saved(why);
  return false;
}
