#include "core/chat_box_editor.h"

#include <cstring>

#include "core/game_access.h"
#include "core/game_calls.h"
#include "core/game_map.h"
#include "core/text.h"

namespace {

enum : u32 { KEY_END = 0x23, KEY_HOME = 0x24, KEY_LEFT = 0x25, KEY_UP = 0x26, KEY_RIGHT = 0x27, KEY_DOWN = 0x28,
             KEY_DELETE = 0x2E };
constexpr std::size_t box_copy_size = 78;  // at most 77 characters and the NUL
constexpr std::size_t box_text_max = 255;

ChatHistory history{};
u32 history_browsing = 0;          // the box shows a line from the history
char saved_text[box_copy_size] = {};  // the box's text before browsing began
u32 saved_cursor = 0;

// Up and Down: steps through the recorded lines; the box's own text comes back at the end.
void browse_history(char* box, u32* cursor, bool forward) {
  const char* line = history.browse(forward ? 1 : 0, history_browsing == 0 ? 1 : 0);
  if (line == nullptr) {
    if (history_browsing != 0) {
      copy_text(box, box_copy_size, saved_text);
      *cursor = saved_cursor;
      history_browsing = 0;
    } else {
      box[0] = '\0';
      *cursor = 0;
    }
    return;
  }
  if (history_browsing == 0) {
    copy_text(saved_text, sizeof saved_text, box);
    saved_cursor = *cursor;
    history_browsing = 1;
  }
  *cursor = static_cast<u32>(copy_text(box, box_copy_size, line));
}

}  // namespace

void chat_history_set(ChatHistory chat_history) { history = chat_history; }

u32 chat_box_browsing() { return history_browsing; }

void chat_box_browse_end() {
  if (history.sync != nullptr) history.sync();
  history_browsing = 0;
}

bool chat_box_key(u32 virtual_key) {
  chat_box_fetch();
  // Without the game's box record or its text the key goes to the game.
  if (chat_box_text_address == 0) return false;
  char* box = game_chars(chat_box_text_address);
  u32 length = static_cast<u32>(strnlen(box, box_text_max));
  u32 cursor = game_load<u32>(chat_box_cursor_address);

  switch (virtual_key) {
    case KEY_END: cursor = length; break;
    case KEY_HOME: cursor = 0; break;
    case KEY_LEFT: if (cursor > 0) --cursor; break;
    case KEY_RIGHT: if (cursor < length) ++cursor; break;
    case KEY_DELETE:
      if (cursor < length) {
        std::memmove(box + cursor, box + cursor + 1, length - cursor);  // with the NUL
        --length;
      }
      break;
    case KEY_UP:
    case KEY_DOWN:
      if (history.count == nullptr || history.browse == nullptr || history.count() == 0) return true;
      browse_history(box, &cursor, virtual_key == KEY_DOWN);
      length = static_cast<u32>(strnlen(box, box_text_max));
      break;
    default:
      return false;
  }
  if (cursor > length) cursor = length;
  game_store<u32>(chat_box_cursor_address, cursor);
  game_chat_box_refresh();
  return true;
}
