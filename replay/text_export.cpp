#include "replay/text_export.h"

#include <cstdio>
#include <cstring>

#include "core/game_access.h"
#include "core/print.h"
#include "platform/file_create.h"
#include "platform/platform.h"
#include "replay/export_format.h"
#include "replay/external_open.h"
#include "replay/text_store.h"

namespace {

constexpr char export_suffix[] = ".txt";
constexpr std::size_t path_size = 260;

// The replay's path with ".txt" appended; false when that does not fit (a cut name would
// be another file).
bool export_path_of(const char* replay, char (&out)[path_size]) {
  std::size_t length = std::strlen(replay);
  if (length + sizeof export_suffix > path_size) return false;
  std::memcpy(out, replay, length);
  std::memcpy(out + length, export_suffix, sizeof export_suffix);
  return true;
}

// A file this export created but could not finish: every later run would take it for a
// finished export, so it goes.
u32 dropped(const char* path) {
  plat::file_delete(path);
  return 1;
}

}  // namespace

u32 rwt_export_text(const char* path) {
  std::FILE* file = plat::file_create_new(path);
  if (file == nullptr) {
    chat_print(PRINT_ERROR, "Cant open textfile in writte mode: \"%s\"", path);
    return 1;
  }
  char line[export_line_size];
  for (u32 i = 0; i < text_store.count; ++i) {
    const TextEntry* entry = text_store.entries[i];
    if (text_entry_is_first_person(entry)) continue;
    u32 length = text_export_line(line, text_entry_frame(entry), text_entry_text(entry));
    if (std::fwrite(line, 1, length, file) != length) {
      std::fclose(file);
      return dropped(path);
    }
  }
  // The buffered end of the file is written here; a failure there is a failed write too.
  return std::fclose(file) == 0 ? 0 : dropped(path);
}

void rwt_export_run() {
  if (!replay_on_screen_or_say()) return;
  if (text_store_count() == 0) {
    chat_print(PRINT_ERROR, "Cant export the text: this replay is not a RWT");
    return;
  }
  const char* replay = current_replay_path();
  char path[path_size];
  if (replay == nullptr || !export_path_of(replay, path)) {
    chat_print(PRINT_ERROR, "Unable to create the chat file");
    return;
  }
  if (plat::file_exists(path)) {
    chat_print(PRINT_INFO, "Text file already found, skipping exporting again");
  } else if (rwt_export_text(path) != 0) {
    // No file, or none worth opening.
    chat_print(PRINT_ERROR, "Unable to create the chat file");
    return;
  }
  switch (open_with_shell(path)) {
    case ShellOpen::unassociated:
      chat_print(PRINT_ERROR,
                 "Error: the .txt files are not correctly associated. Make sure you can open .txt files in the "
                 "explorer.");
      break;
    case ShellOpen::opened:
      chat_print(PRINT_INFO, "The notepad should now open");
      break;
    case ShellOpen::failed:
      chat_print(PRINT_ERROR, "Error: unable to find the notepad or the program associated with text files");
      break;
  }
}
