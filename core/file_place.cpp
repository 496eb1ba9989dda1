#include "core/file_place.h"

#include <cstring>

#include "core/print.h"
#include "core/text.h"
#include "platform/platform.h"
#include "platform/virtual_store.h"

namespace {

// The VirtualStore copy's path of path, when this process's writes there are virtualized.
bool store_path(const char* path, char (&out)[260]) {
  return plat::process_virtualized() && plat::virtual_store_path(path, out, sizeof out);
}

// The game folder's own Velkor.ini was changed after its VirtualStore copy (by a program without
// virtualization, an editor run as administrator): Windows still gives the game the copy.
void note_ignored_ini(const char* config_path) {
  char copy[260];
  u64 copy_time = 0, own_time = 0;
  if (!store_path(config_path, copy) || !plat::file_time(copy, &copy_time) ||
      !plat::original_file_time(config_path, &own_time) || own_time <= copy_time)
    return;
  // The debug log keeps 255 characters of a line: each path comes first in a line of its own.
  chat_print(PRINT_LOG, "Velkor reads %s: Windows gives the game this VirtualStore copy of Velkor.ini", copy);
  chat_print(PRINT_LOG,
             "Velkor ignores %s, though it is newer (edited outside the game): make your changes in the copy "
             "Velkor reads, or delete that copy",
             config_path);
}

}  // namespace

const char* file_place_for_others(const char* path, char* out, unsigned size) {
  char copy[260];
  if (size == 0 || !store_path(path, copy) || !plat::file_exists(copy) || std::strlen(copy) >= size) return path;
  copy_text(out, size, copy);
  return out;
}

void virtual_store_note(const char* game_folder, const char* config_path) {
  char store[260];
  if (!store_path(game_folder, store)) return;
  chat_print(PRINT_LOG, "Velkor's files are in %s", store);
  chat_print(PRINT_LOG,
             "StarCraft runs from a protected folder without administrator rights, so Windows keeps what Velkor "
             "writes (Velkor.ini, velkor-debug.txt, replays, text exports) in that VirtualStore folder: other "
             "programs do not find them in the game folder");
  note_ignored_ini(config_path);
}
