// The stand-in's window classes, top-level windows, dialogs built from a module's resources,
// their controls, string resources and the process's priority class.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "platform/standin/stand_in_gui.h"
#include "platform/standin/window_system.h"

namespace {

namespace sw = stand_in::window_system;
using sw::handle_of;
using sw::id_of;

// The name is kept as its own std::string so that later lookups compare against this copy; the
// class_name pointer inside data still refers to the caller's string.
struct ClassRecord {
  std::string name;
  plat::WindowClass data;
};

std::mutex gui_mutex;  // resources, classes, switches and the priority class
// Maps each module to the resource table given to add_module_resources. The pointer is stored as
// given, so the table must stay alive for as long as lookups can reach it.
std::map<plat::ModuleHandle, const stand_in::ModuleResources*> resources;
std::vector<ClassRecord> classes;
bool common_controls_fail = false;
u32 priority = plat::NORMAL_PRIORITY_CLASS_;
// Called by process_priority_set after gui_mutex is released; reset_gui clears it.
stand_in::PriorityObserver priority_observer = nullptr;
// Each thread reads back only the codes it set itself, starting at 0.
thread_local u32 thread_error = 0;

// When this bit is set, window_create loads no menu. style_visible gives a new window or control
// its first visibility, and every window made by dialog_create gets dialog_class as its class
// name.
constexpr u32 style_child = 0x40000000;
constexpr u32 style_visible = 0x10000000;
constexpr char dialog_class[] = "#32770";

sw::State& ws() { return sw::state(); }

// Searches the module's dialogs in table order, and the first one with a matching id wins. Returns
// null when the module has no table or no dialog with that id. resources_of releases gui_mutex on
// return, so the loop reads the table without that lock.
const stand_in::DialogTemplate* find_dialog(plat::ModuleHandle module, u32 id) {
  const stand_in::ModuleResources* found = sw::resources_of(module);
  if (found == nullptr) return nullptr;
  for (u32 i = 0; i < found->dialog_count; ++i)
    if (found->dialogs[i].id == id) return &found->dialogs[i];
  return nullptr;
}

// The procedure of every dialog window: the dialog's own procedure answers.
std::intptr_t PLAT_CALLBACK dialog_window_proc(plat::WindowHandle dialog, u32 message, std::uintptr_t wparam,
                                              std::intptr_t lparam) {
  plat::WindowProc proc = nullptr;
  {
    // The procedure is copied under the lock and called after it is released, so the dialog
    // procedure can call functions that take ws().mutex again, which a std::mutex would not allow
    // while held. An unknown window answers 0.
    std::lock_guard lock(ws().mutex);
    if (sw::Window* found = sw::find_locked(dialog)) proc = found->dialog_proc;
  }
  return proc != nullptr ? proc(dialog, message, wparam, lparam) : 0;
}

// A control of a dialog, by id, under the lock.
template <typename R, typename F>
R with_control(plat::WindowHandle dialog, u32 id, R fallback, F use) {
  // use runs with ws().mutex held and gets a reference into ws().windows, so it must not call
  // anything that takes that lock. When no child has the id, fallback is returned and the last
  // error is set.
  std::lock_guard lock(ws().mutex);
  std::uintptr_t control = sw::child_with_id_locked(id_of(dialog), id);
  if (control == 0) {
    sw::set_last_error(sw::ERROR_CONTROL_ID_NOT_FOUND_);
    return fallback;
  }
  return use(ws().windows[control]);
}

}  // namespace

namespace stand_in::window_system {

const ModuleResources* resources_of(plat::ModuleHandle module) {
  std::lock_guard lock(gui_mutex);
  auto found = resources.find(module);
  return found == resources.end() ? nullptr : found->second;
}

void set_last_error(u32 code) { thread_error = code; }

// Calls the window's procedure directly on the calling thread, with no queue involved. The lock is
// dropped first so the procedure may re-enter the window system. An unknown window, or one with no
// procedure, answers 0.
std::intptr_t send_locally(plat::WindowHandle window, u32 message, std::uintptr_t wparam, std::intptr_t lparam) {
  plat::WindowProc proc = nullptr;
  {
    std::lock_guard lock(ws().mutex);
    if (Window* found = find_locked(window)) proc = found->proc;
  }
  return proc != nullptr ? proc(window, message, wparam, lparam) : 0;
}

// Only the switches kept under gui_mutex are cleared under that lock. Layout, monitors and queues
// are reset afterwards by their own functions, which take their own locks. The windows and menus
// in ws() are not touched here.
void reset_gui() {
  {
    std::lock_guard lock(gui_mutex);
    resources.clear();
    classes.clear();
    common_controls_fail = false;
    priority = plat::NORMAL_PRIORITY_CLASS_;
    priority_observer = nullptr;
  }
  reset_layout();
  reset_monitors();
  reset_queues();
}

}  // namespace stand_in::window_system

namespace stand_in {

// A second call for the same module replaces the earlier table.
void add_module_resources(plat::ModuleHandle module, const ModuleResources* table) {
  std::lock_guard lock(gui_mutex);
  resources[module] = table;
}

void set_common_controls_fail(bool fail) {
  std::lock_guard lock(gui_mutex);
  common_controls_fail = fail;
}

WindowView window_view(plat::WindowHandle window) {
  std::lock_guard lock(ws().mutex);
  const sw::Window* found = sw::find_locked(window);
  if (found == nullptr) return {};
  const std::string& text = found->text;
  u32 lines = static_cast<u32>(std::count(text.begin(), text.end(), '\n'));
  // The count excludes a trailing newline, so "a\nb\n" and "a\nb" both give last_line 1. Empty
  // text gives 0 lines, and the && keeps text.back() from being read on it.
  u32 last_line = lines > 0 && text.back() == '\n' ? lines - 1 : lines;
  bool newest_in_view = last_line >= found->first_visible_line && last_line < found->first_visible_line + edit_visible_lines;
  // The last two fields are the client size: the window size minus the frame that frame_locked
  // reports for its style and menu.
  sw::Frame frame = sw::frame_locked(*found);
  return {true,           found->class_name,         found->text,    found->visible, found->checked,
          found->control_id, found->style,          found->x,       found->y,       found->width,
          found->height,   found->selection_start,   found->selection_end, newest_in_view,
          found->width - frame.width, found->height - frame.height};
}

std::vector<plat::WindowHandle> window_children(plat::WindowHandle window) {
  std::lock_guard lock(ws().mutex);
  std::vector<plat::WindowHandle> children;
  if (const sw::Window* found = sw::find_locked(window))
    for (std::uintptr_t child : found->children) children.push_back(handle_of(child));
  return children;
}

// Windows flagged other_process are left out. Each entry in ws().menus counts once, and
// load_menu_locked makes one entry for a bar and one for each of its pop-ups.
u32 user_object_count() {
  std::lock_guard lock(ws().mutex);
  u32 count = 0;
  for (const auto& [id, window] : ws().windows)
    if (!window.other_process) ++count;
  return count + static_cast<u32>(ws().menus.size());
}

u32 priority_class() {
  std::lock_guard lock(gui_mutex);
  return priority;
}

void set_priority_observer(PriorityObserver observer) {
  std::lock_guard lock(gui_mutex);
  priority_observer = observer;
}

}  // namespace stand_in

namespace plat {

u32 last_error() { return thread_error; }

// Copies at most size - 1 characters and always terminates: "Hello" with size 4 gives "Hel" and
// returns 3. A size of 0 writes nothing. When no string matches, out is left empty and the error
// is set.
u32 load_string(ModuleHandle module, u32 id, char* out, u32 size) {
  if (size == 0) return 0;
  out[0] = '\0';
  const stand_in::ModuleResources* found = sw::resources_of(module);
  for (u32 i = 0; found != nullptr && i < found->string_count; ++i) {
    if (found->strings[i].id != id) continue;
    std::size_t n = std::min<std::size_t>(std::strlen(found->strings[i].text), size - 1);
    std::memcpy(out, found->strings[i].text, n);
    out[n] = '\0';
    return static_cast<u32>(n);
  }
  sw::set_last_error(sw::ERROR_RESOURCE_NAME_NOT_FOUND_);
  return 0;
}

bool common_controls_init_tree() {
  std::lock_guard lock(gui_mutex);
  return !common_controls_fail;
}

// Names are compared without regard to case, so "Main" and "MAIN" collide. An empty name, a null
// name or a null procedure is rejected before the duplicate check.
bool window_class_register(const WindowClass& window_class) {
  std::lock_guard lock(gui_mutex);
  if (window_class.class_name == nullptr || window_class.class_name[0] == '\0' || window_class.proc == nullptr) {
    sw::set_last_error(sw::ERROR_INVALID_PARAMETER_);
    return false;
  }
  for (const ClassRecord& known : classes) {
    if (strcasecmp(known.name.c_str(), window_class.class_name) == 0) {
      sw::set_last_error(sw::ERROR_CLASS_ALREADY_EXISTS_);
      return false;
    }
  }
  classes.push_back({window_class.class_name, window_class});
  return true;
}

// The trailing ModuleHandle is ignored, and any menu comes from the class's own instance and
// menu_id. The window keeps the class's registered spelling, not the caller's.
WindowHandle window_create(u32 ex_style, const char* class_name, const char* title, u32 style, i32 x, i32 y,
                           i32 width, i32 height, WindowHandle parent, ModuleHandle) {
  WindowClass found{};
  std::string name;
  {
    std::lock_guard lock(gui_mutex);
    // Registration rejects names that differ only in case, so at most one record can match here.
    for (const ClassRecord& known : classes) {
      if (class_name != nullptr && strcasecmp(known.name.c_str(), class_name) == 0) {
        found = known.data;
        name = known.name;
      }
    }
  }
  if (name.empty()) {
    sw::set_last_error(sw::ERROR_CANNOT_FIND_WND_CLASS_);
    return nullptr;
  }
  // gui_mutex was released above. load_menu_locked takes it again through resources_of while this
  // lock is held, so the order here is ws().mutex first, then gui_mutex.
  std::lock_guard lock(ws().mutex);
  std::uintptr_t id = sw::add_window_locked(name.c_str(), id_of(parent));
  sw::Window& window = ws().windows[id];
  window.text = title != nullptr ? title : "";
  window.style = style;
  window.ex_style = ex_style;
  window.x = x;
  window.y = y;
  window.width = width;
  window.height = height;
  window.proc = found.proc;
  window.visible = (style & style_visible) != 0;
  // Only a top-level window gets a menu. load_menu_locked returns 0 when the class names no menu
  // template that exists.
  if ((style & style_child) == 0) window.menu = sw::load_menu_locked(found.instance, found.menu_id);
  return handle_of(id);
}

// As DestroyWindow: the window, then each of its children, is told WM_DESTROY before it goes.
void window_destroy(WindowHandle window) {
  // Children are appended while the loop walks by index, because insert may reallocate and would
  // invalidate iterators. This collects the window and all its descendants, level by level.
  std::vector<std::uintptr_t> told{id_of(window)};
  {
    std::lock_guard lock(ws().mutex);
    if (sw::find_locked(window) == nullptr) return;
    for (std::size_t i = 0; i < told.size(); ++i) {
      auto found = ws().windows.find(told[i]);
      if (found != ws().windows.end()) told.insert(told.end(), found->second.children.begin(), found->second.children.end());
    }
  }
  // WM_DESTROY is sent with the lock released so procedures may use the window system. Removal
  // follows only once every procedure has returned.
  for (std::uintptr_t id : told) sw::send_locally(reinterpret_cast<WindowHandle>(id), WM_DESTROY_, 0, 0);
  std::lock_guard lock(ws().mutex);
  sw::destroy_window_locked(id_of(window));
}

std::intptr_t window_default_proc(WindowHandle, u32, std::uintptr_t, std::intptr_t) { return 0; }

// Returns the earlier visibility, not success. Any command other than SW_HIDE_ shows the window.
bool window_show(WindowHandle window, int command) {
  std::lock_guard lock(ws().mutex);
  sw::Window* found = sw::find_locked(window);
  if (found == nullptr) return false;
  bool was_visible = found->visible;
  found->visible = command != SW_HIDE_;
  return was_visible;
}

void window_to_foreground(WindowHandle window) {
  std::lock_guard lock(ws().mutex);
  if (sw::find_locked(window) != nullptr) ws().foreground = id_of(window);
}

void window_paint_nothing(WindowHandle) {}

bool window_of_current_thread(WindowHandle window) {
  std::lock_guard lock(ws().mutex);
  const sw::Window* found = sw::find_locked(window);
  return found != nullptr && found->owner == std::this_thread::get_id();
}

WindowHandle dialog_create(ModuleHandle instance, u32 dialog_id, WindowHandle parent, WindowProc dialog_proc) {
  const stand_in::DialogTemplate* dialog = find_dialog(instance, dialog_id);
  if (dialog == nullptr) {
    sw::set_last_error(sw::ERROR_RESOURCE_NAME_NOT_FOUND_);
    return nullptr;
  }
  std::uintptr_t id = 0;
  std::uintptr_t first_control = 0;
  {
    std::lock_guard lock(ws().mutex);
    id = sw::add_window_locked(dialog_class, id_of(parent));
    sw::Window& window = ws().windows[id];
    // The base units in force now are stored on the dialog, so dialog_units_to_pixels later
    // converts with the same scale. At 100 %, base (6, 13) turns 200 by 100 units into 300 by 163
    // pixels, since 1300 / 8 rounds up.
    window.style = dialog->style;
    sw::BaseUnits base = sw::dialog_base_units();
    window.base_x = base.x;
    window.base_y = base.y;
    window.width = sw::dialog_units_across(dialog->width, base.x);
    window.height = sw::dialog_units_down(dialog->height, base.y);
    window.visible = (dialog->style & style_visible) != 0;
    window.dialog_proc = dialog_proc;
    window.proc = dialog_window_proc;
    for (u32 i = 0; i < dialog->control_count; ++i) {
      const stand_in::DialogControl& control = dialog->controls[i];
      std::uintptr_t child = sw::add_window_locked(control.class_name, id);
      sw::Window& record = ws().windows[child];
      record.control_id = control.id;
      record.text = control.text;
      record.style = control.style;
      record.visible = (control.style & style_visible) != 0;
      record.x = sw::dialog_units_across(control.x, base.x);
      record.y = sw::dialog_units_down(control.y, base.y);
      record.width = sw::dialog_units_across(control.width, base.x);
      record.height = sw::dialog_units_down(control.height, base.y);
      // first_control is the first control in template order, or 0 when there is none. It is
      // passed as wparam of WM_INITDIALOG.
      if (first_control == 0) first_control = child;
    }
  }
  // As on Windows, a nonzero answer gives the keyboard focus to the first control Tab reaches.
  if (dialog_proc(handle_of(id), WM_INITDIALOG_, first_control, 0) != 0) {
    std::lock_guard lock(ws().mutex);
    // Passing from = 0 matches no control, so the search starts at the first one. When no control
    // is a visible tab stop, the focus stays as it was.
    if (std::uintptr_t first_stop = sw::next_tab_stop_locked(id, 0)) ws().focus = first_stop;
  }
  return handle_of(id);
}

WindowHandle dialog_item(WindowHandle dialog, u32 id) {
  std::lock_guard lock(ws().mutex);
  std::uintptr_t control = sw::child_with_id_locked(id_of(dialog), id);
  if (control == 0) sw::set_last_error(sw::ERROR_CONTROL_ID_NOT_FOUND_);
  // An unknown id gives the handle of id 0.
  return handle_of(control);
}

bool dialog_item_set_text(WindowHandle dialog, u32 id, const char* text) {
  return with_control(dialog, id, false, [text](sw::Window& control) {
    control.text = text;
    return true;
  });
}

bool button_checked(WindowHandle dialog, u32 id) {
  return with_control(dialog, id, false, [](sw::Window& control) { return control.checked; });
}

void button_check(WindowHandle dialog, u32 id, bool checked) {
  // The result is dropped, but a missing id still sets the last error.
  with_control(dialog, id, false, [checked](sw::Window& control) { return control.checked = checked; });
}

Notification notification_of(std::intptr_t lparam) {
  // lparam must point to a live NotifyHeader, such as the one select_tree_item sends with
  // WM_NOTIFY_.
  const auto* header = reinterpret_cast<const sw::NotifyHeader*>(lparam);
  return {static_cast<u32>(header->id), static_cast<i32>(header->code)};
}

bool process_priority_set(ProcessHandle, u32 priority_class) {
  // The observer is copied under gui_mutex and called after it is released, so it may call
  // priority_class without deadlocking. Any value is accepted, and the function always returns
  // true.
  stand_in::PriorityObserver observer;
  {
    std::lock_guard lock(gui_mutex);
    priority = priority_class;
    observer = priority_observer;
  }
  if (observer != nullptr) observer(priority_class);
  return true;
}

}  // namespace plat
