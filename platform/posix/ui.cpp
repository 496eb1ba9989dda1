// The stand-in's small window system: message boxes that tests or the sim answer, and a
// tree of windows with classes, children and list-box strings.
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/stand_in.h"

namespace {

// Guards all the state below. Handlers and observers are called only after it is released.
std::mutex ui_mutex;
// When set, it sees every message box and may replace the answer; queued answers are then left
// untouched.
stand_in::BoxHandler box_handler = nullptr;
std::deque<int> box_answers;
std::vector<stand_in::BoxRecord> box_log;
stand_in::ListboxObserver listbox_observer = nullptr;

struct Window {
  std::string class_name;
  std::uintptr_t parent = 0;
  std::vector<std::uintptr_t> children;
  std::vector<std::string> strings;
  std::string text;
  u32 redraws = 0;
  plat::WindowProc proc = nullptr;
  bool visible = true;
  u32 show_normal = 0;
  u32 invalidations = 0;
};

// Records are keyed by handle value. Ids start at 0x10010 and rise by 4, so 0 never names a window
// and stands for no parent and no foreground.
std::map<std::uintptr_t, Window> windows;
std::uintptr_t foreground = 0;
std::vector<std::uintptr_t> top_level;  // in creation order
std::uintptr_t next_id = 0x10010;

std::uintptr_t id_of(plat::WindowHandle window) { return reinterpret_cast<std::uintptr_t>(window); }
plat::WindowHandle handle_of(std::uintptr_t id) { return reinterpret_cast<plat::WindowHandle>(id); }

// The low four bits pick the button set. Retry/Cancel answers Cancel when the second button is the
// default and Retry otherwise; every other style answers OK.
int default_answer(u32 style) {
  switch (style & 0xF) {
    case plat::BOX_RETRYCANCEL: return (style & plat::BOX_DEFBUTTON2) != 0 ? plat::ANSWER_CANCEL : plat::ANSWER_RETRY;
    default: return plat::ANSWER_OK;
  }
}

// Reads or changes a window's record under the lock; the fallback when there is no such window.
template <typename R, typename F>
R with_window(plat::WindowHandle window, R fallback, F use) {
  std::lock_guard lock(ui_mutex);
  auto found = windows.find(id_of(window));
  return found == windows.end() ? fallback : use(found->second);
}

// Children go first, iterated over a copy because each recursive call erases that child from this
// window's list. The window is then unlinked from its parent's children, or from top_level.
void destroy_locked(std::uintptr_t id) {
  auto found = windows.find(id);
  if (found == windows.end()) return;
  for (std::uintptr_t child : std::vector<std::uintptr_t>(found->second.children)) destroy_locked(child);
  std::uintptr_t parent = found->second.parent;
  auto& siblings = parent != 0 ? windows[parent].children : top_level;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
  windows.erase(id);
}

}  // namespace

namespace stand_in {

void set_box_handler(BoxHandler handler) {
  std::lock_guard lock(ui_mutex);
  box_handler = handler;
}

void queue_box_answer(int answer) {
  std::lock_guard lock(ui_mutex);
  box_answers.push_back(answer);
}

std::vector<BoxRecord> boxes() {
  std::lock_guard lock(ui_mutex);
  return box_log;
}

void clear_boxes() {
  std::lock_guard lock(ui_mutex);
  box_log.clear();
  box_answers.clear();
}

plat::WindowHandle create_window(const char* class_name, plat::WindowHandle parent) {
  std::lock_guard lock(ui_mutex);
  std::uintptr_t id = next_id;
  next_id += 4;
  windows[id].class_name = class_name;
  windows[id].parent = id_of(parent);
  // A null parent becomes id 0, which marks a top-level window.
  if (parent != nullptr)
    windows[id_of(parent)].children.push_back(id);
  else
    top_level.push_back(id);
  return handle_of(id);
}

void destroy_window(plat::WindowHandle window) {
  std::lock_guard lock(ui_mutex);
  destroy_locked(id_of(window));
}

std::vector<std::string> listbox_strings(plat::WindowHandle window) {
  return with_window(window, std::vector<std::string>{}, [](Window& w) { return w.strings; });
}

u32 redraw_count(plat::WindowHandle window) {
  return with_window(window, u32{0}, [](Window& w) { return w.redraws; });
}

void set_foreground(plat::WindowHandle window) {
  std::lock_guard lock(ui_mutex);
  foreground = id_of(window);
}

void set_visible(plat::WindowHandle window, bool visible) {
  with_window(window, false, [visible](Window& w) { return w.visible = visible; });
}

u32 show_normal_count(plat::WindowHandle window) {
  return with_window(window, u32{0}, [](Window& w) { return w.show_normal; });
}

u32 invalidate_count(plat::WindowHandle window) {
  return with_window(window, u32{0}, [](Window& w) { return w.invalidations; });
}

void set_listbox_observer(ListboxObserver observer) {
  std::lock_guard lock(ui_mutex);
  listbox_observer = observer;
}

void reset_system();
void reset_input();
void reset_shell();
void reset_libraries();
void reset_shell_open();

// Clears the other services' state, then the windows and boxes, and the system state last. next_id
// is kept, so handles made after a reset never repeat earlier ones.
void reset() {
  reset_input();
  reset_shell();
  reset_libraries();
  reset_shell_open();
  {
    std::lock_guard lock(ui_mutex);
    box_handler = nullptr;
    box_answers.clear();
    box_log.clear();
    listbox_observer = nullptr;
    windows.clear();
    top_level.clear();
    foreground = 0;
  }
  reset_system();
}

}  // namespace stand_in

namespace plat {

int message_box(WindowHandle, const char* text, const char* caption, u32 style) {
  stand_in::BoxRecord record{caption != nullptr ? caption : "", text != nullptr ? text : "", style, 0};
  stand_in::BoxHandler handler;
  // The answer is chosen in this order: a handler, given the style's default, may replace it;
  // without a handler, the oldest queued answer is used; otherwise the default stands.
  int answer = default_answer(style);
  {
    std::lock_guard lock(ui_mutex);
    handler = box_handler;
    if (handler == nullptr && !box_answers.empty()) {
      answer = box_answers.front();
      box_answers.pop_front();
    }
  }
  // Called outside the lock, so the handler may call back into these functions without blocking on
  // ui_mutex.
  if (handler != nullptr) answer = handler(record, answer);
  record.answer = answer;
  std::lock_guard lock(ui_mutex);
  // Every box is logged with its final answer, whoever chose it.
  box_log.push_back(record);
  return answer;
}

// Only top-level windows are searched, and the first match in creation order wins. Class names are
// compared without case, and the title is ignored.
WindowHandle window_find(const char* class_name, const char*) {
  std::lock_guard lock(ui_mutex);
  for (std::uintptr_t id : top_level)
    if (strcasecmp(windows[id].class_name.c_str(), class_name) == 0) return handle_of(id);
  return nullptr;
}

WindowHandle window_first_child(WindowHandle window) {
  std::lock_guard lock(ui_mutex);
  auto found = windows.find(id_of(window));
  if (found == windows.end() || found->second.children.empty()) return nullptr;
  return handle_of(found->second.children.front());
}

WindowHandle window_next_sibling(WindowHandle window) {
  std::lock_guard lock(ui_mutex);
  auto found = windows.find(id_of(window));
  if (found == windows.end()) return nullptr;
  // A window's siblings are its parent's children, or the top-level list when it has no parent.
  // The last sibling yields null.
  const auto& siblings = found->second.parent != 0 ? windows[found->second.parent].children : top_level;
  auto at = std::find(siblings.begin(), siblings.end(), id_of(window));
  if (at == siblings.end() || ++at == siblings.end()) return nullptr;
  return handle_of(*at);
}

void listbox_add_string(WindowHandle list, const char* text) {
  stand_in::ListboxObserver observer;
  {
    std::lock_guard lock(ui_mutex);
    auto found = windows.find(id_of(list));
    // An unknown window records nothing, and the observer is not told.
    if (found == windows.end()) return;
    found->second.strings.emplace_back(text);
    observer = listbox_observer;
  }
  // The observer runs after the lock is released, so it may call these functions itself.
  if (observer != nullptr) observer(list, text);
}

void window_redraw(WindowHandle window, u32) {
  with_window(window, u32{0}, [](Window& w) { return ++w.redraws; });
}

}  // namespace plat

namespace plat {

u32 window_get_text(WindowHandle window, char* out, u32 size) {
  if (size == 0) return 0;
  std::lock_guard lock(ui_mutex);
  auto found = windows.find(id_of(window));
  // An unknown window reads as empty. The copy is cut to size - 1 and always terminated, and the
  // count it returns excludes the terminator.
  const std::string text = found == windows.end() ? std::string() : found->second.text;
  std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  text.copy(out, n);
  out[n] = '\0';
  return static_cast<u32>(n);
}

bool window_set_text(WindowHandle window, const char* text) {
  return with_window(window, false, [text](Window& w) {
    w.text = text;
    return true;
  });
}

}  // namespace plat

namespace plat {

WindowProc window_get_proc(WindowHandle window) {
  return with_window(window, WindowProc{nullptr}, [](Window& w) { return w.proc; });
}

WindowProc window_set_proc(WindowHandle window, WindowProc proc) {
  // Returns the former procedure. For an unknown window nothing is stored and null comes back.
  return with_window(window, WindowProc{nullptr}, [proc](Window& w) { return std::exchange(w.proc, proc); });
}

std::intptr_t window_call_proc(WindowProc proc, WindowHandle window, u32 message, std::uintptr_t wparam,
                               std::intptr_t lparam) {
  // A null procedure answers 0 instead of being called.
  return proc != nullptr ? proc(window, message, wparam, lparam) : 0;
}

WindowHandle foreground_window() {
  std::lock_guard lock(ui_mutex);
  // Null until set_foreground is called, and again after a reset.
  return handle_of(foreground);
}

bool window_visible(WindowHandle window) {
  return with_window(window, false, [](Window& w) { return w.visible; });
}

void window_show_normal(WindowHandle window) {
  with_window(window, false, [](Window& w) {
    // Counts the call and makes the window visible again.
    ++w.show_normal;
    return w.visible = true;
  });
}

void window_invalidate(WindowHandle window) {
  with_window(window, u32{0}, [](Window& w) { return ++w.invalidations; });
}

}  // namespace plat
