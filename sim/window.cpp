// The game window of the stand-in: its own window procedure (which the plugin subclasses), the
// chat entry box it opens and closes, and the keys, pointer and focus a scenario gives it.
#include <cstdio>
#include <deque>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/game_map.h"
#include "sim/host.h"
#include "sim/image.h"
#include "sim/lock.h"
#include "sim/world.h"

namespace sim {

namespace {

constexpr u32 box_text_size = 0x100;
constexpr u32 box_max_chars = 77;
constexpr std::uintptr_t key_enter = 0x0D, key_escape = 0x1B, key_back = 0x08;

plat::WindowHandle window = nullptr;
u32 box = 0;
u32 box_text = 0;
// The Battle.net screen's edit line, whose text the game sends outside a game.
constexpr u32 sent_line_size = 0x1000;
u32 sent_line = 0;
// Messages that reached the game's own window procedure.
struct KeyMessage {
  u32 message;
  u32 wparam;
};
Mutex received_mutex;
std::deque<KeyMessage> received;
// show-keys prints what came since its last time: no more than a screenful is kept for it.
constexpr std::size_t received_kept = 256;

u32 cursor() { return game_load<u32>(box + game::chat_box_record::cursor); }
void set_cursor(u32 value) { game_write_value(box + game::chat_box_record::cursor, value); }
std::string box_string() { return text_at(box_text); }

void set_box(const std::string& text, u32 at) {
  game_write_text(box_text, text);
  set_cursor(at);
}

void open_box(bool open) {
  game_write_value(game::chat_box_open.address, static_cast<u8>(open ? 1 : 0));
  if (!open) set_box("", 0);
}

// The game's own procedure: the chat box opens on Enter, takes characters, sends on Enter and
// closes on Escape. Every message that reaches it is noted.
std::intptr_t PLAT_CALLBACK game_procedure(plat::WindowHandle, u32 message, std::uintptr_t wparam, std::intptr_t) {
  {
    std::lock_guard lock(received_mutex);
    if (received.size() == received_kept) received.pop_front();
    received.push_back({message, static_cast<u32>(wparam)});
  }
  if (!in_game_screen()) return 0;
  bool open = game::chat_box_open.get() != 0;
  if (message == plat::WM_KEYDOWN_) {
    if (wparam == key_enter && !open) {
      open_box(true);
    } else if (wparam == key_enter) {
      call_routine(game::game_send_chat.address, {{ESI, box_text}}, {}, 0, "chat send");
      open_box(false);
    } else if (wparam == key_escape && open) {
      open_box(false);
    } else if (wparam == key_back && open && cursor() > 0) {
      std::string text = box_string();
      u32 at = cursor() > text.size() ? static_cast<u32>(text.size()) : cursor();
      text.erase(at - 1, 1);
      set_box(text, at - 1);
    }
  } else if (message == plat::WM_CHAR_ && open && wparam >= 0x20 && wparam != 0x7F) {
    std::string text = box_string();
    if (text.size() < box_max_chars) {
      u32 at = cursor() > text.size() ? static_cast<u32>(text.size()) : cursor();
      text.insert(at, 1, static_cast<char>(wparam));
      set_box(text, at + 1);
    }
  }
  return 0;
}

}  // namespace

void window_reset() {
  window = nullptr;
  std::lock_guard lock(received_mutex);
  received.clear();
}

void window_create() {
  window = host::window_create(game_procedure);
}

plat::WindowHandle window_handle() { return window; }

void window_wait_for_plugin() {
  // A plugin that stays idle (not the game's process) diverts nothing and never subclasses.
  if (game_load<u8>(game::game_frame.address) != 0xE9) return;
  host::window_wait_for_subclass(window, game_procedure);
}

void chat_box_reset() {
  box = heap_alloc(0x100);
  box_text = heap_alloc(box_text_size);
  sent_line = heap_alloc(sent_line_size);
  game_write_value(game::chat_box.address, box);
  game::chat_box_record::text.set(box, box_text);
  open_box(false);
}

void send_key(u32 message, u32 virtual_key) {
  host::key_state(message, virtual_key);
  if (window == nullptr) return;
  plat::window_call_proc(plat::window_get_proc(window), window, message, virtual_key, 0);
}

void type_line(const std::string& text) {
  if (window == nullptr || !in_game_screen()) {
    // Outside a game the Battle.net screen sends the line itself, from its edit line's buffer.
    game_write_text(sent_line, text.substr(0, sent_line_size - 1));
    call_routine(game::game_send_chat.address, {{ESI, sent_line}}, {}, 0, "chat send");
    return;
  }
  if (game::chat_box_open.get() == 0) send_key(plat::WM_KEYDOWN_, key_enter);
  for (unsigned char c : text) send_key(plat::WM_CHAR_, c);
  send_key(plat::WM_KEYDOWN_, key_enter);
}

void show_chat_box() {
  bool open = game::chat_box_open.get() != 0;
  say("chatbox " + std::string(open ? "open " : "closed ") + std::to_string(cursor()) + " " + visible(box_string()));
}

void show_keys() {
  std::deque<KeyMessage> messages;
  {
    std::lock_guard lock(received_mutex);
    messages.swap(received);
  }
  for (const KeyMessage& key : messages) {
    const char* kind = key.message == plat::WM_KEYDOWN_ ? "down" : key.message == plat::WM_KEYUP_ ? "up" : "char";
    char text[48];
    std::snprintf(text, sizeof text, "key %s 0x%02X", kind, key.wparam);
    say(text);
  }
}

}  // namespace sim
