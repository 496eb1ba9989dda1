#include "replay/autoreplay.h"

#include <cstring>

#include "core/game_map.h"
#include "core/plugin_state.h"
#include "core/text.h"
#include "platform/folders.h"

char autoreplay_rwt_name[autoreplay_name_size] = {};

namespace {

constexpr char folder_name[] = "maps\\replays\\autoreplay\\";
constexpr char replay_folder[] = "maps\\replays\\";
constexpr char replay_ending[] = ".rep";
constexpr i32 number_limit = 9999;  // four digits, and 9999 itself is never handed out
constexpr u32 name_characters = 6;  // of each player's name
constexpr u32 players_text_limit = 23;

// A folder we may write the game's replays into: created when missing (its last level only),
// never one that is hidden or a system folder, or no folder at all.
bool folder_ready(const char* folder) {
  u32 error = 0;
  u32 attributes = plat::file_attributes(folder, &error);
  if (attributes == plat::INVALID_FILE_ATTRIBUTES_)
    return error == plat::ERROR_FILE_NOT_FOUND_ && plat::folder_create(folder);
  if ((attributes & plat::FILE_ATTRIBUTE_DIRECTORY_) == 0) return false;
  return (attributes & (plat::FILE_ATTRIBUTE_HIDDEN_ | plat::FILE_ATTRIBUTE_SYSTEM_)) == 0;
}

i32 leading_number(const char* name) {
  i32 number = 0;
  for (u32 i = 0; i < 4; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    number = number * 10 + (name[i] - '0');
  }
  return number;
}

// " Alice Bob_th ...": the first letters of each taking part, cut to 23 characters.
void players_text(char* out, u32 size) {
  out[0] = '\0';
  for (u32 slot = 0; slot < game::player_name_table.count; ++slot) {
    u32 entry = game::player_name_table.entry(slot);
    const char* name = game_chars(entry);
    if (game::player_name_record::occupied.get(entry) == 0 || name[0] == '\0') continue;
    char part[1 + name_characters + 1] = " ";
    copy_text(part + 1, name_characters + 1, name);
    append_text(out, size, part);
  }
  if (std::strlen(out) > players_text_limit) out[players_text_limit] = '\0';
}

}  // namespace

i32 autoreplay_next_number() {
  char folder[260];
  if (!format_text(folder, sizeof folder, "%s%s", game_directory, folder_name) || !folder_ready(folder)) return -1;
  char pattern[260];
  if (!format_text(pattern, sizeof pattern, "%s????*%s", folder, replay_ending)) return -1;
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
  return next >= number_limit ? -1 : next;
}

void filename_sanitize(char* text) {
  for (; *text != '\0'; ++text) {
    auto c = static_cast<unsigned char>(*text);
    if (c < 0x20 || std::strchr("\"/:<>\\|", c) != nullptr) *text = '-';
  }
}

void autoreplay_name(char* name) {
  name[0] = '\0';
  i32 number = autoreplay_next_number();
  if (number < 0) return;
  char players[64];
  players_text(players, sizeof players);
  filename_sanitize(players);
  format_text(name, autoreplay_name_size, "autoreplay\\%04d%s", number, players);

  char path[260];
  u32 error = 0;
  if (!format_text(path, sizeof path, "%s%s%s%s", game_directory, replay_folder, name, replay_ending) ||
      plat::file_attributes(path, &error) != plat::INVALID_FILE_ATTRIBUTES_ || error != plat::ERROR_FILE_NOT_FOUND_) {
    name[0] = '\0';  // taken already, or not to be told
    return;
  }
  format_text(autoreplay_rwt_name, sizeof autoreplay_rwt_name, "%s%s", name, replay_ending);
}
