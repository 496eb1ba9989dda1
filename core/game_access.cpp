#include "core/game_access.h"

#include <cstring>

#include "core/game_map.h"
#include "core/text.h"
#include "platform/platform.h"

u32 chat_box_cursor_address = 0;
u32 chat_box_text_address = 0;

namespace {

constexpr u32 in_game_state = 3;
constexpr u32 account_name_offset = 0x3C538;
constexpr char battle_snp[] = "battle.snp";
constexpr char bnet_dialog_class[] = "SDlgDialog";
constexpr u32 redraw_internal_paint_update_now = 0x0102;

char replay_path_copy[260];

// The n-th child (1-based) of the Battle.net dialog, or null when it has fewer.
plat::WindowHandle bnet_dialog_child(int n) {
  plat::WindowHandle dialog = plat::window_find_own(bnet_dialog_class);
  if (dialog == nullptr) return nullptr;
  plat::WindowHandle child = plat::window_first_child(dialog);
  for (int i = 1; i < n && child != nullptr; ++i) child = plat::window_next_sibling(child);
  return child;
}

}  // namespace

bool in_game() { return game::game_state.get() == in_game_state; }

bool in_game_lobby() { return !in_game() && game::lobby_gate_a.get() == 0 && game::lobby_gate_b.get() != 0; }

u32 game_frame() { return game::game_frame_count.get(); }

char* local_player_name() { return game::local_player_name.chars(); }

bool chat_box_is_open() { return game::chat_box_open.get() != 0; }

void chat_box_fetch() {
  u32 box = game::chat_box.get();
  if (box == 0) {
    // The open flag can be set before the game has made the box's record (or after it is gone):
    // there is then nothing to read, and the record's fields at 0 are no memory of the game's.
    chat_box_cursor_address = chat_box_text_address = 0;
    return;
  }
  chat_box_cursor_address = box + game::chat_box_record::cursor;
  chat_box_text_address = game::chat_box_record::text.get(box);
}

const char* current_replay_path() {
  std::memcpy(replay_path_copy, game::replay_file_path.chars(), sizeof replay_path_copy);
  const void* nul = std::memchr(replay_path_copy, '\0', sizeof replay_path_copy);
  if (nul == nullptr) return nullptr;
  std::size_t length = static_cast<std::size_t>(static_cast<const char*>(nul) - replay_path_copy);
  if (length < 6 || length > 259) return nullptr;
  // Windows names files without regard to case: FINAL.REP is a replay like final.rep.
  return equal_nocase_n(replay_path_copy + length - 4, ".rep", 4) ? replay_path_copy : nullptr;
}

bool battle_snp_loaded() { return plat::module_find(battle_snp) != nullptr; }

const char* bnet_account_name() {
  plat::ModuleHandle module = plat::module_find(battle_snp);
  if (module == nullptr) return nullptr;
  const char* name = static_cast<const char*>(module) + account_name_offset;
  return plat::memory_readable(name, 16) ? name : nullptr;
}

bool bnet_account_name_copy(char* out, std::size_t size) {
  if (size == 0) return false;
  out[0] = '\0';
  const char* name = bnet_account_name();
  if (name == nullptr || !plat::memory_readable(name, static_cast<u32>(size - 1))) return false;
  copy_text(out, size, name);
  return true;
}

bool bnet_chat_screen_shown() {
  if (!battle_snp_loaded()) return true;
  return bnet_dialog_child(17) != nullptr;  // the chat screen has at least 17 children
}

void bnet_chat_append(const char* text) {
  if (!bnet_chat_screen_shown()) return;
  plat::WindowHandle list = bnet_dialog_child(10);
  if (list == nullptr) return;
  plat::listbox_add_string(list, text);
  plat::window_redraw(list, redraw_internal_paint_update_now);
}
