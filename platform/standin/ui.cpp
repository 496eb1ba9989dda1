// The stand-in's small window system: message boxes that tests or the sim answer, and a
// tree of windows with classes, children and list-box strings (records in window_system.h).
#include <strings.h>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/code_page.h"
#include "platform/platform.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/stand_in_gui.h"
#include "platform/standin/strict.h"
#include "platform/standin/window_system.h"

namespace {

using stand_in::window_system::handle_of;
using stand_in::window_system::id_of;
using stand_in::window_system::Window;

// box_mutex guards the box handler, the queued answers, the box log and the list-box observer.
// Handlers and observers are copied out under it and called after it is released.
std::mutex box_mutex;
stand_in::BoxHandler box_handler = nullptr;
// Answers queued by queue_box_answer are used first in, first out, and only while no box handler
// is set.
std::deque<int> box_answers;
std::vector<stand_in::BoxRecord> box_log;
stand_in::ListboxObserver listbox_observer = nullptr;

stand_in::window_system::State& ws() { return stand_in::window_system::state(); }

// The low four bits of the style pick the button set. Only retry/cancel differs from OK:
// BOX_RETRYCANCEL with BOX_DEFBUTTON2 gives ANSWER_CANCEL, and without it ANSWER_RETRY.
int default_answer(u32 style) {
  switch (style & 0xF) {
    case plat::BOX_RETRYCANCEL: return (style & plat::BOX_DEFBUTTON2) != 0 ? plat::ANSWER_CANCEL : plat::ANSWER_RETRY;
    default: return plat::ANSWER_OK;
  }
}

// Reads or changes a window's record under the lock; the fallback when there is no such window.
template <typename R, typename F>
R with_window(plat::WindowHandle window, R fallback, F use) {
  // The whole of use runs under ws().mutex. For a handle with no record, use is never called and
  // fallback is returned unchanged.
  std::lock_guard lock(ws().mutex);
  Window* found = stand_in::window_system::find_locked(window);
  return found == nullptr ? fallback : use(*found);
}

}  // namespace

namespace stand_in::window_system {

State& state() {
  // The pointer is never deleted, so the state is not destroyed with the other statics at exit.
  static State* shared = new State;  // lives as long as the process, whatever threads remain
  return *shared;
}

std::uintptr_t next_handle_locked() {
  // Ids step by 4 from next_id: a next_id of 8 hands out 8 and leaves 12. reset does not rewind
  // next_id, so handles from before a reset are not given out again.
  std::uintptr_t id = state().next_id;
  state().next_id += 4;
  return id;
}

Window* find_locked(plat::WindowHandle window) {
  // Callers hold ws().mutex. The returned pointer is used only while that lock is still held.
  auto found = state().windows.find(id_of(window));
  return found == state().windows.end() ? nullptr : &found->second;
}

std::uintptr_t add_window_locked(const char* class_name, std::uintptr_t parent) {
  std::uintptr_t id = next_handle_locked();
  // For a nonzero parent, windows[parent] creates an empty record if that id is not known yet. The
  // new window goes last among its parent's children, or last in top_level.
  Window& window = state().windows[id];
  window.class_name = class_name;
  window.parent = parent;
  window.owner = std::this_thread::get_id();
  if (parent != 0)
    state().windows[parent].children.push_back(id);
  else
    state().top_level.push_back(id);
  return id;
}

void destroy_window_locked(std::uintptr_t id) {
  auto found = state().windows.find(id);
  if (found == state().windows.end()) return;
  // Children are destroyed first, each recursively. The loop walks a copy because each child's
  // destruction erases that child from this same children list. An unknown id does nothing. focus
  // is cleared if it was this window; foreground is left as it was.
  for (std::uintptr_t child : std::vector<std::uintptr_t>(found->second.children)) destroy_window_locked(child);
  std::uintptr_t parent = found->second.parent;
  auto& siblings = parent != 0 ? state().windows[parent].children : state().top_level;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
  if (state().focus == id) state().focus = 0;
  state().windows.erase(id);
}

std::uintptr_t child_with_id_locked(std::uintptr_t parent, u32 control_id) {
  // Returns the first child whose control_id matches, or 0 when there is none or the parent is
  // unknown.
  auto found = state().windows.find(parent);
  if (found == state().windows.end()) return 0;
  for (std::uintptr_t child : found->second.children)
    if (state().windows[child].control_id == control_id) return child;
  return 0;
}

}  // namespace stand_in::window_system

namespace stand_in {

void set_box_handler(BoxHandler handler) {
  std::lock_guard lock(box_mutex);
  box_handler = handler;
}

void queue_box_answer(int answer) {
  std::lock_guard lock(box_mutex);
  box_answers.push_back(answer);
}

// Returns a copy, so the log can keep growing while the caller reads it.
std::vector<BoxRecord> boxes() {
  std::lock_guard lock(box_mutex);
  return box_log;
}

void clear_boxes() {
  std::lock_guard lock(box_mutex);
  box_log.clear();
  box_answers.clear();
}

plat::WindowHandle create_window(const char* class_name, plat::WindowHandle parent) {
  std::lock_guard lock(ws().mutex);
  return handle_of(window_system::add_window_locked(class_name, id_of(parent)));
}

plat::WindowHandle create_other_process_window(const char* class_name) {
  std::lock_guard lock(ws().mutex);
  // A window of another process starts in top_level like any other. window_find_own skips it and
  // window_set_proc refuses it.
  std::uintptr_t id = window_system::add_window_locked(class_name, 0);
  ws().windows[id].other_process = true;
  auto& top = ws().top_level;  // the new window is the last: it goes first
  // Moves the new last entry to the front: [A, B, N] becomes [N, A, B]. window_find then meets it
  // before the process's own windows of the same class.
  std::rotate(top.begin(), top.end() - 1, top.end());
  return handle_of(id);
}

void destroy_window(plat::WindowHandle window) {
  std::lock_guard lock(ws().mutex);
  window_system::destroy_window_locked(id_of(window));
}

std::vector<std::string> listbox_strings(plat::WindowHandle window) {
  return with_window(window, std::vector<std::string>{}, [](Window& w) { return w.strings; });
}

u32 redraw_count(plat::WindowHandle window) {
  return with_window(window, u32{0}, [](Window& w) { return w.redraws; });
}

void set_foreground(plat::WindowHandle window) {
  std::lock_guard lock(ws().mutex);
  ws().foreground = id_of(window);
}

void set_visible(plat::WindowHandle window, bool visible) {
  // The result is ignored, so an unknown handle is silently skipped.
  with_window(window, false, [visible](Window& w) { return w.visible = visible; });
}

void set_window_position(plat::WindowHandle window, i32 x, i32 y) {
  with_window(window, false, [x, y](Window& w) {
    w.x = x;
    w.y = y;
    return true;
  });
}

u32 show_normal_count(plat::WindowHandle window) {
  return with_window(window, u32{0}, [](Window& w) { return w.show_normal; });
}

u32 invalidate_count(plat::WindowHandle window) {
  return with_window(window, u32{0}, [](Window& w) { return w.invalidations; });
}

void set_listbox_observer(ListboxObserver observer) {
  std::lock_guard lock(box_mutex);
  listbox_observer = observer;
}

void reset_system();
void reset_input();
void reset_shell();
void reset_libraries();
void reset_shell_open();
void reset_folders();
void reset_module_walk();

void reset() {
  reset_input();
  reset_shell();
  reset_libraries();
  reset_shell_open();
  reset_folders();
  reset_module_walk();
  set_protected_drive(nullptr);
  {
    std::lock_guard lock(box_mutex);
    box_handler = nullptr;
    box_answers.clear();
    box_log.clear();
    listbox_observer = nullptr;
  }
  {
    std::lock_guard lock(ws().mutex);
    ws().windows.clear();
    ws().top_level.clear();
    ws().menus.clear();
    ws().foreground = 0;
    ws().focus = 0;
  }
  window_system::reset_gui();
  reset_system();
  set_system_code_page(plat::CODE_PAGE_WESTERN);
}

}  // namespace stand_in

namespace plat {

int message_box(WindowHandle, const char* text, const char* caption, u32 style) {
  // Microsoft: no User32 call inside DllMain (some load libraries); a box there waits for the
  // player with the loader lock held.
  if (stand_in::loader_lock_held()) stand_in::report_fault("message box inside a library's entry point (loader lock held)");
  // A null caption or text is logged as an empty string.
  stand_in::BoxRecord record{caption != nullptr ? caption : "", text != nullptr ? text : "", style, 0};
  stand_in::BoxHandler handler;
  int answer = default_answer(style);
  {
    std::lock_guard lock(box_mutex);
    handler = box_handler;
    // When a handler is set the queue is left untouched. The handler is given the default answer
    // and may return another.
    if (handler == nullptr && !box_answers.empty()) {
      answer = box_answers.front();
      box_answers.pop_front();
    }
  }
  // The handler runs outside box_mutex, so it may itself queue answers or read the log.
  if (handler != nullptr) answer = handler(record, answer);
  record.answer = answer;
  std::lock_guard lock(box_mutex);
  box_log.push_back(record);
  return answer;
}

WindowHandle window_find(const char* class_name, const char*) {
  std::lock_guard lock(ws().mutex);
  // Searches top-level windows only, in top_level order, with class names compared without regard
  // to case. The title argument is ignored.
  for (std::uintptr_t id : ws().top_level)
    if (strcasecmp(ws().windows[id].class_name.c_str(), class_name) == 0) return handle_of(id);
  return nullptr;
}

WindowHandle window_find_own(const char* class_name) {
  std::lock_guard lock(ws().mutex);
  for (std::uintptr_t id : ws().top_level) {
    const Window& window = ws().windows[id];
    if (!window.other_process && strcasecmp(window.class_name.c_str(), class_name) == 0) return handle_of(id);
  }
  return nullptr;
}

WindowHandle window_first_child(WindowHandle window) {
  std::lock_guard lock(ws().mutex);
  Window* found = stand_in::window_system::find_locked(window);
  if (found == nullptr || found->children.empty()) return nullptr;
  return handle_of(found->children.front());
}

WindowHandle window_next_sibling(WindowHandle window) {
  std::lock_guard lock(ws().mutex);
  Window* found = stand_in::window_system::find_locked(window);
  if (found == nullptr) return nullptr;
  // A top-level window's siblings are the other top-level windows. The last sibling has no next
  // one and gives null.
  const auto& siblings = found->parent != 0 ? ws().windows[found->parent].children : ws().top_level;
  auto at = std::find(siblings.begin(), siblings.end(), id_of(window));
  if (at == siblings.end() || ++at == siblings.end()) return nullptr;
  return handle_of(*at);
}

// LB_ADDSTRING, RedrawWindow and ShowWindow send messages: they run on the window's thread.
void listbox_add_string(WindowHandle list, const char* text) {
  // The string is added on the owner's thread, and only if the list still exists by then. The
  // observer is called after both locks are released.
  stand_in::send_to_owner(list, [list, text] {
    stand_in::ListboxObserver observer;
    if (!with_window(list, false, [text](Window& w) {
          w.strings.emplace_back(text);
          return true;
        }))
      return;
    {
      std::lock_guard lock(box_mutex);
      observer = listbox_observer;
    }
    if (observer != nullptr) observer(list, text);
  });
}

void window_redraw(WindowHandle window, u32) {
  stand_in::send_to_owner(window, [window] { with_window(window, u32{0}, [](Window& w) { return ++w.redraws; }); });
}

u32 window_get_text(WindowHandle window, char* out, u32 size) {
  // Copies at most size − 1 bytes and terminates them. For text "hello" and size 4, out holds
  // "hel" and 3 is returned. An unknown window yields 0 and an empty string.
  if (size == 0) return 0;
  const std::string text = with_window(window, std::string(), [](Window& w) { return w.text; });
  std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  text.copy(out, n);
  out[n] = '\0';
  return static_cast<u32>(n);
}

// WM_SETTEXT: an edit control shows its first line again, the caret at the start.
bool window_set_text(WindowHandle window, const char* text) {
  return with_window(window, false, [text](Window& w) {
    w.text = text;
    w.selection_start = w.selection_end = 0;
    w.first_visible_line = 0;
    return true;
  });
}

u32 window_text_length(WindowHandle window) {
  return with_window(window, u32{0}, [](Window& w) { return static_cast<u32>(w.text.size()); });
}

namespace {
u32 line_of(const std::string& text, std::size_t at) {
  // The number of newlines before position at is its zero-based line.
  return static_cast<u32>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
}

// EM_SETSEL to the end and EM_SCROLLCARET: the caret's line comes into view.
void caret_to_end(Window& w) {
  w.selection_start = w.selection_end = static_cast<u32>(w.text.size());
  u32 caret_line = line_of(w.text, w.text.size());
  u32 visible = stand_in::edit_visible_lines;
  if (caret_line < w.first_visible_line) w.first_visible_line = caret_line;
  if (caret_line >= w.first_visible_line + visible) w.first_visible_line = caret_line - visible + 1;
}
}  // namespace

void edit_append(WindowHandle edit, const char* text) {
  with_window(edit, false, [text](Window& w) {
    w.text.append(text);
    caret_to_end(w);
    return true;
  });
}

void edit_remove_front(WindowHandle edit, u32 count) {
  with_window(edit, false, [count](Window& w) {
    // Lines are counted before the erase, and the first visible line moves up by that many,
    // stopping at 0. Removing "a\nb\n" with first_visible_line 5 leaves 3 before caret_to_end
    // runs.
    std::size_t removed = std::min<std::size_t>(count, w.text.size());
    u32 lines = line_of(w.text, removed);
    w.text.erase(0, removed);
    w.first_visible_line = w.first_visible_line > lines ? w.first_visible_line - lines : 0;
    caret_to_end(w);
    return true;
  });
}

WindowProc window_get_proc(WindowHandle window) {
  return with_window(window, WindowProc{nullptr}, [](Window& w) { return w.proc; });
}

WindowProc window_set_proc(WindowHandle window, WindowProc proc) {
  // A window of another process keeps its procedure; the call returns null and sets
  // ERROR_ACCESS_DENIED_. An unknown window also returns null, but sets no error.
  bool denied = false;
  WindowProc former = with_window(window, WindowProc{nullptr}, [proc, &denied](Window& w) {
    denied = w.other_process;
    return denied ? nullptr : std::exchange(w.proc, proc);
  });
  if (denied) stand_in::window_system::set_last_error(stand_in::window_system::ERROR_ACCESS_DENIED_);
  return former;
}

std::intptr_t window_call_proc(WindowProc proc, WindowHandle window, u32 message, std::uintptr_t wparam,
                               std::intptr_t lparam) {
  // A null procedure answers 0 without being called.
  return proc != nullptr ? proc(window, message, wparam, lparam) : 0;
}

WindowHandle foreground_window() {
  std::lock_guard lock(ws().mutex);
  return handle_of(ws().foreground);
}

namespace {
// The client area's top-left corner on the screen: the window's position (a child's relative to
// its parent's client area) plus its left border, and its top border, caption and menu bar.
bool client_origin(WindowHandle window, i32* x, i32* y) {
  // Walks from the window up through its parents until parent is 0, adding each one's offset. With
  // frame width 8 and height 30, border is 4, x gains w.x + 4 and y gains w.y + 26.
  std::lock_guard lock(ws().mutex);
  *x = 0;
  *y = 0;
  std::uintptr_t id = stand_in::window_system::id_of(window);
  if (ws().windows.count(id) == 0) return false;
  for (; id != 0; id = ws().windows[id].parent) {
    const stand_in::window_system::Window& w = ws().windows[id];
    stand_in::window_system::Frame frame = stand_in::window_system::frame_locked(w);
    i32 border = frame.width / 2;
    *x += w.x + border;
    *y += w.y + frame.height - border;
  }
  return true;
}
}  // namespace

bool screen_to_client(WindowHandle window, i32* x, i32* y) {
  i32 left = 0, top = 0;
  // For an unknown window, false is returned and *x and *y are left unchanged.
  if (!client_origin(window, &left, &top)) return false;
  *x -= left;
  *y -= top;
  return true;
}

bool client_to_screen(WindowHandle window, i32* x, i32* y) {
  i32 left = 0, top = 0;
  if (!client_origin(window, &left, &top)) return false;
  *x += left;
  *y += top;
  return true;
}

bool window_visible(WindowHandle window) {
  return with_window(window, false, [](Window& w) { return w.visible; });
}

void window_show_normal(WindowHandle window) {
  // Counts the call and makes the window visible on its owner's thread.
  stand_in::send_to_owner(window, [window] {
    with_window(window, false, [](Window& w) {
      ++w.show_normal;
      return w.visible = true;
    });
  });
}

void window_invalidate(WindowHandle window) {
  // Unlike window_redraw, this runs on the caller's thread, not through send_to_owner.
  with_window(window, u32{0}, [](Window& w) { return ++w.invalidations; });
}

}  // namespace plat
