#include "online/lobby.h"

#include <atomic>
#include <cstring>

#include "core/game_access.h"
#include "core/game_calls.h"
#include "core/game_map.h"
#include "core/game_window.h"
#include "core/print.h"
#include "core/text.h"
#include "online/wgt_packets.h"
#include "online/wgt_session.h"

plat::CriticalSection lobby_lock;
LobbyUser lobby_users[lobby_user_count] = {
    {-1, ""}, {-1, ""}, {-1, ""}, {-1, ""}, {-1, ""}, {-1, ""}, {-1, ""}, {-1, ""},
};

namespace {

// The name field of a player record: offset 7 of a 36-byte record.
constexpr u32 player_name_size = game::replay_player_table.stride - game::player_record::name;
constexpr u32 label_size = game::lobby_slot_labels.stride;
constexpr u32 message_size = 256;
// More than the lobby can hold: a reset empties the set while earlier threads still run.
constexpr u32 pending_capacity = 64;

// The names whose verification thread runs; a free entry is empty.
char pending_names[pending_capacity][lobby_name_size];
std::atomic<u32> verifications_running{0};

const char* const rank_names[] = {"C6", "C5", "C4", "C3", "C2", "C1", "C0", "B6",
                                  "B5", "B4", "B3", "B2", "B1", "B0", "A"};

struct LobbyLock {
  LobbyLock() { plat::critical_section_enter(&lobby_lock); }
  ~LobbyLock() { plat::critical_section_leave(&lobby_lock); }
  LobbyLock(const LobbyLock&) = delete;
  LobbyLock& operator=(const LobbyLock&) = delete;
};

char* player_name(GameTable<8, 36> table, u32 slot) {
  return game_chars(table.entry(slot) + game::player_record::name);
}

bool has_control_char(const char* text) {
  for (; *text != '\0'; ++text)
    if (static_cast<unsigned char>(*text) < 32) return true;
  return false;
}

// The form a name is kept in: cut to 31 characters, without control characters.
void record_form(const char* name, char* out) {
  copy_text(out, lobby_name_size, name);
  strip_control_chars(out, lobby_name_size);
}

LobbyUser* user_find(const char* name) {
  char wanted[lobby_name_size];
  record_form(name, wanted);
  if (wanted[0] == '\0') return nullptr;
  for (LobbyUser& user : lobby_users)
    if (user.name[0] != '\0' && std::strcmp(user.name, wanted) == 0) return &user;
  return nullptr;
}

// The new record, or null when the table is full or the name is there already.
LobbyUser* user_add(const char* name) {
  if (user_find(name) != nullptr) return nullptr;
  for (LobbyUser& user : lobby_users) {
    if (user.name[0] != '\0') continue;
    record_form(name, user.name);
    user.info = 0;
    return user.name[0] != '\0' ? &user : nullptr;
  }
  return nullptr;
}

void user_free(LobbyUser* user) {
  user->name[0] = '\0';
  user->info = -1;
}

char* pending_find(const char* name) {
  for (char* entry : pending_names)
    if (entry[0] != '\0' && std::strcmp(entry, name) == 0) return entry;
  return nullptr;
}

bool pending_insert(const char* name) {
  for (char* entry : pending_names) {
    if (entry[0] != '\0') continue;
    copy_text(entry, lobby_name_size, name);
    return true;
  }
  return false;
}

void pending_remove(const char* name) {
  if (char* entry = pending_find(name)) entry[0] = '\0';
}

void namespoof_warning(char* name) {
  strip_control_chars(name, player_name_size);
  char line[message_size];
  format_text(line, sizeof line, "CHECK ERROR: player \"%s\" have a colored name but does not use the launcher (maybe namespoof)",
              name);
  game_lobby_print(line);
}

// Steps 6 to 8 of a verification, under the lock: the answer stored, the line shown, the name
// coloured in the slot labels and in the player table, the window repainted.
void verification_finish(const char* name, i32 info) {
  if (!in_game_lobby()) return;
  LobbyUser* user = user_find(name);
  if (user == nullptr) return;
  user->info = info;
  char message[message_size];
  u8 colour = lobby_detection_message(name, info, message, sizeof message);
  if (!in_game_lobby()) return;
  game_lobby_print(message);
  for (u32 index = 0; index < game::lobby_slot_labels.count; ++index) {
    char* label = game_chars(game::lobby_slot_labels.entry(index));
    if (!plat::memory_readable(label, label_size)) return;
    if (std::strncmp(label, name, lobby_name_size) != 0) continue;
    if (!in_game_lobby()) return;
    name_add_color(label, label_size, colour);
  }
  // The record is found again by name: the player may have moved or left while the ladder answered.
  for (u32 slot = 0; slot < game::replay_player_table.count; ++slot) {
    char* field = player_name(game::replay_player_table, slot);
    if (std::strncmp(field, name, lobby_name_size) != 0) continue;
    if (!in_game_lobby()) return;
    name_add_color(field, player_name_size, colour);
    break;
  }
  if (game_window != nullptr) plat::window_invalidate(game_window);
}

}  // namespace

void lobby_lock_init() {
  plat::critical_section_init(&lobby_lock);
  for (LobbyUser& user : lobby_users) user_free(&user);
}

void strip_control_chars(char* text, std::size_t size) {
  if (text == nullptr || size == 0) return;
  std::size_t kept = 0;
  for (std::size_t at = 0; at < size && text[at] != '\0'; ++at)
    if (static_cast<unsigned char>(text[at]) >= 32) text[kept++] = text[at];
  if (kept < size) text[kept] = '\0';
}

void name_add_color(char* text, std::size_t size, u8 colour) {
  if (text == nullptr || size < 2) return;
  std::size_t length = 0;
  while (length < size - 1 && text[length] != '\0') ++length;
  if (length == size - 1) --length;  // the buffer is full: the last character makes room
  std::memmove(text + 1, text, length);
  text[0] = static_cast<char>(colour);
  text[length + 1] = '\0';
}

const char* rank_name(i32 index) {
  if (index < 0 || index >= static_cast<i32>(sizeof rank_names / sizeof rank_names[0])) return "unknown";
  return rank_names[index];
}

u8 lobby_detection_message(const char* name, i32 info, char* out, std::size_t size) {
  if (info == 1) {
    format_text(out, size, "Velkor detected for player \"%s\"", name);
    return lobby_colour_user;
  }
  format_text(out, size, "Velkor detected for player \"%s\" (WGTour rank: 1v1 -> %s, 2v2 -> %s)", name,
              rank_name(info % 100), rank_name(info / 100 % 100));
  return lobby_colour_ranked;
}

void lobby_scan() {
  LobbyLock hold;
  if (!in_game_lobby()) {
    chat_print(PRINT_LOG, "Not in lobby!");
    return;
  }
  for (u32 slot = 0; slot < game::replay_player_table.count; ++slot) {
    if (!in_game_lobby()) return;
    char* name = player_name(game::replay_player_table, slot);
    if (name[0] == '\0') continue;
    if (has_control_char(name)) {
      LobbyUser* verified = user_find(name + 1);
      if (verified != nullptr && verified->info > 0) continue;  // the colour this plugin gave
      if (!in_game_lobby()) return;
      namespoof_warning(name);
      continue;
    }
    LobbyUser* user = user_find(name);
    if (user == nullptr) {
      // Only a recorded name is asked: a full table would otherwise ask again every frame.
      if (user_add(name) != nullptr && wgt_session.quiet.load() == 0) verification_start(name);
    } else if (user->info > 0) {
      if (!in_game_lobby()) return;
      name_add_color(name, player_name_size, user->info == 1 ? lobby_colour_user : lobby_colour_ranked);
    }
  }
}

void lobby_scan_hook() {
  game_lobby_update_routine();
  lobby_scan();
}

void lobby_reset_hook() {
  LobbyLock hold;
  for (LobbyUser& user : lobby_users) user_free(&user);
  for (char* entry : pending_names) entry[0] = '\0';
}

void lobby_slot_left_hook(u32 slot) {
  if (slot >= game::replay_player_table.count) return;
  LobbyLock hold;
  char* name = player_name(game::replay_player_table, slot);
  strip_control_chars(name, player_name_size);
  if (LobbyUser* user = user_find(name)) user_free(user);  // a name is recorded once
}

void lobby_names_strip() {
  LobbyLock hold;
  for (u32 slot = 0; slot < game::game_player_table.count; ++slot) {
    strip_control_chars(player_name(game::game_player_table, slot), player_name_size);
    strip_control_chars(player_name(game::replay_player_table, slot), player_name_size);
  }
}

void verification_start(const char* name) {
  LobbyLock hold;  // the scan holds it already (the lock is recursive)
  char copy_of_name[lobby_name_size];
  record_form(name, copy_of_name);
  if (copy_of_name[0] == '\0' || pending_find(copy_of_name) != nullptr) return;
  if (!pending_insert(copy_of_name)) {
    chat_print(PRINT_LOG, "Too many verifications running; \"%s\" is not checked", copy_of_name);
    return;
  }
  // The thread gets a copy of its own: the game's table may change before it runs.
  auto* copy = static_cast<char*>(plat::heap_alloc(lobby_name_size));
  if (copy != nullptr) copy_text(copy, lobby_name_size, copy_of_name);
  ++verifications_running;
  plat::ThreadHandle thread = copy != nullptr ? plat::thread_start(verification_thread_main, copy) : nullptr;
  if (thread == nullptr) {
    --verifications_running;
    if (copy != nullptr) plat::heap_free(copy);
    pending_remove(copy_of_name);
    error_box("Can not create the verification thread");
    return;
  }
  plat::thread_close(thread);
}

unsigned PLAT_CALLBACK verification_thread_main(void* argument) {
  char name[wgt_player_name_size] = {};  // the request reads a whole name field
  if (argument != nullptr && plat::memory_readable(argument, lobby_name_size)) {
    copy_text(name, lobby_name_size, static_cast<const char*>(argument));
    plat::heap_free(argument);
    // The request runs before the lobby lock is taken: a slow server never holds up the game.
    auto info = static_cast<i32>(wgt_request_player(name));
    {
      LobbyLock hold;
      // Whatever the answer, no thread runs for the name any more.
      pending_remove(name);
      if (info >= 1) verification_finish(name, info);
    }
  }
  --verifications_running;
  return 0;
}

u32 lobby_verifications_running() { return verifications_running.load(); }

bool lobby_name_pending(const char* name) {
  LobbyLock hold;
  char wanted[lobby_name_size];
  record_form(name, wanted);
  return pending_find(wanted) != nullptr;
}
