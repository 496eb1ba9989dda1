// The stand-in's keyboard: the US layout and the French AZERTY layout as far as the plugin
// asks them (digit row, letters, space), the async key state and the mouse pointer.
#include <mutex>
#include <set>

#include "platform/platform.h"
#include "platform/standin/stand_in.h"

namespace {

struct Key {
  u8 virtual_key;
  u8 scan_code;
  unsigned char unshifted;
  unsigned char shifted;
};

// Digit row (scan codes 2 to 13), then the letters and space.
constexpr Key us_keys[] = {
    {'1', 2, '1', '!'}, {'2', 3, '2', '@'}, {'3', 4, '3', '#'}, {'4', 5, '4', '$'}, {'5', 6, '5', '%'},
    {'6', 7, '6', '^'}, {'7', 8, '7', '&'}, {'8', 9, '8', '*'}, {'9', 10, '9', '('}, {'0', 11, '0', ')'},
    {0xBD, 12, '-', '_'}, {0xBB, 13, '=', '+'},
    {'Q', 16, 'q', 'Q'}, {'W', 17, 'w', 'W'}, {'E', 18, 'e', 'E'}, {'R', 19, 'r', 'R'}, {'T', 20, 't', 'T'},
    {'Y', 21, 'y', 'Y'}, {'U', 22, 'u', 'U'}, {'I', 23, 'i', 'I'}, {'O', 24, 'o', 'O'}, {'P', 25, 'p', 'P'},
    {'A', 30, 'a', 'A'}, {'S', 31, 's', 'S'}, {'D', 32, 'd', 'D'}, {'F', 33, 'f', 'F'}, {'G', 34, 'g', 'G'},
    {'H', 35, 'h', 'H'}, {'J', 36, 'j', 'J'}, {'K', 37, 'k', 'K'}, {'L', 38, 'l', 'L'},
    {'Z', 44, 'z', 'Z'}, {'X', 45, 'x', 'X'}, {'C', 46, 'c', 'C'}, {'V', 47, 'v', 'V'}, {'B', 48, 'b', 'B'},
    {'N', 49, 'n', 'N'}, {'M', 50, 'm', 'M'}, {0x20, 57, ' ', ' '},
};

// AZERTY: the digit row gives & é " ' ( - è _ ç à without Shift and the digits with it
// (é è ç à in Windows-1252).
constexpr Key french_keys[] = {
    {'1', 2, '&', '1'}, {'2', 3, 0xE9, '2'}, {'3', 4, '"', '3'}, {'4', 5, '\'', '4'}, {'5', 6, '(', '5'},
    {'6', 7, '-', '6'}, {'7', 8, 0xE8, '7'}, {'8', 9, '_', '8'}, {'9', 10, 0xE7, '9'}, {'0', 11, 0xE0, '0'},
    {0xDB, 12, ')', 0xB0}, {0xBB, 13, '=', '+'},
    {'A', 16, 'a', 'A'}, {'Z', 17, 'z', 'Z'}, {'E', 18, 'e', 'E'}, {'R', 19, 'r', 'R'}, {'T', 20, 't', 'T'},
    {'Y', 21, 'y', 'Y'}, {'U', 22, 'u', 'U'}, {'I', 23, 'i', 'I'}, {'O', 24, 'o', 'O'}, {'P', 25, 'p', 'P'},
    {'Q', 30, 'q', 'Q'}, {'S', 31, 's', 'S'}, {'D', 32, 'd', 'D'}, {'F', 33, 'f', 'F'}, {'G', 34, 'g', 'G'},
    {'H', 35, 'h', 'H'}, {'J', 36, 'j', 'J'}, {'K', 37, 'k', 'K'}, {'L', 38, 'l', 'L'}, {'M', 39, 'm', 'M'},
    {'W', 44, 'w', 'W'}, {'X', 45, 'x', 'X'}, {'C', 46, 'c', 'C'}, {'V', 47, 'v', 'V'}, {'B', 48, 'b', 'B'},
    {'N', 49, 'n', 'N'}, {0x20, 57, ' ', ' '},
};

std::mutex input_mutex;
stand_in::KeyboardLayout layout = stand_in::KeyboardLayout::us;
std::set<u32> pressed_keys;
i32 cursor_x = 0, cursor_y = 0;
stand_in::CursorObserver cursor_observer = nullptr;

template <typename F>
void each_key(F visit) {
  if (layout == stand_in::KeyboardLayout::french)
    for (const Key& key : french_keys) visit(key);
  else
    for (const Key& key : us_keys) visit(key);
}

const Key* key_of(u32 virtual_key) {
  const Key* found = nullptr;
  each_key([&](const Key& key) {
    if (key.virtual_key == virtual_key) found = &key;
  });
  return found;
}

}  // namespace

namespace stand_in {

void set_keyboard_layout(KeyboardLayout new_layout) {
  std::lock_guard lock(input_mutex);
  layout = new_layout;
}

void press_key(u32 virtual_key) {
  std::lock_guard lock(input_mutex);
  pressed_keys.insert(virtual_key);
}

void release_key(u32 virtual_key) {
  std::lock_guard lock(input_mutex);
  pressed_keys.erase(virtual_key);
}

void set_cursor(i32 x, i32 y) {
  std::lock_guard lock(input_mutex);
  cursor_x = x;
  cursor_y = y;
}

void set_cursor_observer(CursorObserver observer) {
  std::lock_guard lock(input_mutex);
  cursor_observer = observer;
}

void reset_input() {
  std::lock_guard lock(input_mutex);
  layout = KeyboardLayout::us;
  pressed_keys.clear();
  cursor_x = cursor_y = 0;
  cursor_observer = nullptr;
}

}  // namespace stand_in

namespace plat {

i16 key_scan(char character) {
  std::lock_guard lock(input_mutex);
  auto c = static_cast<unsigned char>(character);
  i16 result = -1;
  each_key([&](const Key& key) {
    if (result != -1) return;
    if (key.unshifted == c) result = key.virtual_key;
    else if (key.shifted == c) result = static_cast<i16>(0x100 | key.virtual_key);
  });
  return result;
}

u32 map_key_to_scan_code(u32 virtual_key) {
  std::lock_guard lock(input_mutex);
  const Key* key = key_of(virtual_key);
  return key != nullptr ? key->scan_code : 0;
}

u32 map_key_to_char(u32 virtual_key) {
  std::lock_guard lock(input_mutex);
  const Key* key = key_of(virtual_key);
  if (key == nullptr) return 0;
  // Letters come back upper case, as Windows gives them.
  return key->unshifted >= 'a' && key->unshifted <= 'z' ? key->unshifted - 'a' + 'A' : key->unshifted;
}

// The high bit while the key is down. The low bit ("pressed since the last query") is never
// given: on Windows another program's query takes it, and Microsoft says not to rely on it.
i16 async_key_state(u32 virtual_key) {
  std::lock_guard lock(input_mutex);
  return pressed_keys.count(virtual_key) != 0 ? static_cast<i16>(0x8000) : 0;
}

void cursor_get(i32* x, i32* y) {
  std::lock_guard lock(input_mutex);
  *x = cursor_x;
  *y = cursor_y;
}

void cursor_set(i32 x, i32 y) {
  stand_in::CursorObserver observer;
  {
    std::lock_guard lock(input_mutex);
    cursor_x = x;
    cursor_y = y;
    observer = cursor_observer;
  }
  if (observer != nullptr) observer(x, y);
}

}  // namespace plat
