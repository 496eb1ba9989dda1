#include "replay/rwt_embed.h"

#include <cstdio>
#include <cstdlib>

#include "core/plugin_state.h"
#include "core/print.h"
#include "core/text.h"
#include "platform/platform.h"
#include "platform/unshared_file.h"
#include "replay/rwt_section.h"
#include "replay/text_store.h"
#include "state/settings.h"

namespace {
constexpr u32 held_replay_wait_ms = 2000;
constexpr u32 held_replay_retry_ms = 50;
}  // namespace

void rwt_integrity(std::FILE* file, const u8* payload, u32 length, IntegrityBlock* out) {
  u8 header[rwt_header_size];
  if (rwt_header_read(file, header) < rwt_header_size) chat_print(PRINT_ERROR, "Read/Save error on replay");
  *out = rwt_integrity_compute(header, payload, length);
}

u32 rwt_section_write(std::FILE* file, const u8* payload, u32 length) {
  IntegrityBlock block;
  rwt_integrity(file, payload, length, &block);
  return rwt_section_append(file, payload, length, block) ? 0 : 1;
}

void rwt_embed(const char* name) {
  if (rwtrecord == 0 && fprecord == 0) {
    chat_print(PRINT_LOG, "rwtrecord and fprecord disabled, saving as a normal replay");
    return;
  }
  if (name == nullptr || name[0] == '\0') {
    chat_print(PRINT_ERROR, "unable to determin replay path");
    return;
  }
  char path[260];
  // A path cut to 260 bytes would name another file: it is not opened.
  bool whole = format_text(path, sizeof path, "%s\\maps\\replays\\%s", game_directory, name);
  // No sharing: nobody reads a half-written section, and nobody writes into the replay meanwhile.
  // A replay watcher, an uploader or cloud sync may hold the new replay a moment: the open is
  // tried again for a while before the chat is given up.
  std::FILE* file = nullptr;
  if (whole) {
    u32 started = plat::tick_count();
    bool in_use = false;
    while ((file = plat::file_open_unshared(path, &in_use)) == nullptr && in_use &&
           plat::tick_count() - started < held_replay_wait_ms)
      plat::sleep_ms(held_replay_retry_ms);
  }
  if (file == nullptr) {
    chat_print(PRINT_ERROR, "Cant open replay in write mode: \"%s\"", path);
    return;
  }
  u32 size = text_store_payload_size();
  auto* payload = static_cast<u8*>(std::malloc(size == 0 ? 1 : size));
  u32 length = payload != nullptr ? text_store_serialize(payload, size) : 0;
  if (payload == nullptr || rwt_section_write(file, payload, length) != 0)
    chat_print(PRINT_ERROR, "replay write error, possible data corruption: \"%s\"", name);
  std::free(payload);
  std::fclose(file);
}
