#pragma once
// The stand-in's window records, shared by its list boxes and message boxes (ui.cpp) and its
// window classes, dialogs, controls, tree views, menus and message loop (gui*.cpp). One lock
// guards them; window procedures are always called without it.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui.h"
#include "platform/standin/stand_in_gui.h"

namespace stand_in::window_system {

struct TreeNode {
  std::uintptr_t handle;
  std::uintptr_t parent;  // 0: a root item
  std::string text;
};

struct MenuItem {
  std::string text;
  u32 id = 0;
  u32 state = 0;  // MENU_GRAYED, MENU_CHECKED
  bool separator = false;
  std::uintptr_t submenu = 0;
};

struct Menu {
  std::vector<MenuItem> items;
};

struct Window {
  std::string class_name;
  std::uintptr_t parent = 0;
  std::vector<std::uintptr_t> children;
  std::vector<std::string> strings;  // a list box's lines
  std::string text;
  u32 redraws = 0;
  plat::WindowProc proc = nullptr;
  bool visible = true;
  u32 show_normal = 0;
  u32 invalidations = 0;
  std::thread::id owner;  // the thread whose message loop receives the window's messages
  u32 style = 0;
  u32 ex_style = 0;
  u32 control_id = 0;
  i32 x = 0, y = 0, width = 0, height = 0;
  plat::WindowProc dialog_proc = nullptr;  // a dialog's procedure
  bool checked = false;                    // a check box's state
  std::vector<TreeNode> tree;              // a tree view's items, in insertion order
  std::uintptr_t tree_selected = 0;
  std::uintptr_t menu = 0;  // the menu bar
  u32 menu_bar_redraws = 0;
  bool other_process = false;                  // a window of another program (another game) on the desktop
  u32 selection_start = 0, selection_end = 0;  // an edit control's selection (the caret at its end)
  u32 first_visible_line = 0;                  // an edit control's scroll position
  i32 base_x = 0, base_y = 0;                  // a dialog's base units (its font at the display's scaling)
  std::vector<u32> allowed_messages;           // taken also from programs of lower integrity
};

struct State {
  std::mutex mutex;
  std::map<std::uintptr_t, Window> windows;
  std::vector<std::uintptr_t> top_level;  // in creation order, but another process's windows first
  std::uintptr_t foreground = 0;
  std::uintptr_t focus = 0;  // the window that receives the keyboard's input
  std::uintptr_t next_id = 0x10010;
  std::map<std::uintptr_t, Menu> menus;
};
State& state();

inline std::uintptr_t id_of(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle); }
inline void* handle_of(std::uintptr_t id) { return reinterpret_cast<void*>(id); }

// A fresh handle for a window, menu or tree item (never 0, never reused).
std::uintptr_t next_handle_locked();
// The record of a window, or null; the lock must be held.
Window* find_locked(plat::WindowHandle window);
// A new window of the calling thread; the lock must be held.
std::uintptr_t add_window_locked(const char* class_name, std::uintptr_t parent);
void destroy_window_locked(std::uintptr_t id);
// A window's child with a control id, or 0; the lock must be held.
std::uintptr_t child_with_id_locked(std::uintptr_t parent, u32 control_id);

// Display scaling: a dialog's base units, and a client size from a window's outer size.
struct BaseUnits {
  i32 x, y;
};
BaseUnits dialog_base_units();
// MulDiv(units, base, 4) across, MulDiv(units, base, 8) down: what MapDialogRect computes.
i32 dialog_units_across(i32 units, i32 base);
i32 dialog_units_down(i32 units, i32 base);
// What a window's frame (borders, caption, menu bar) takes of its outer size.
struct Frame {
  i32 width, height;
};
Frame frame_locked(const Window& window);
// SM_CXSMICON (and SM_CYSMICON): 16 pixels at 100 %, growing with the display's scaling.
i32 small_icon_size();
void reset_layout();
void reset_monitors();
// UIPI: whether a message from Explorer reaches the window (an elevated process's windows take
// only what they allowed).
bool message_passes(plat::WindowHandle window, u32 message);

// The next control that Tab reaches in a dialog from the control from (visible, with
// WS_TABSTOP, in creation order, wrapping), or 0; the lock must be held.
std::uintptr_t next_tab_stop_locked(std::uintptr_t dialog, std::uintptr_t from);

// The resources a module was given (stand_in::add_module_resources), or null.
const ModuleResources* resources_of(plat::ModuleHandle module);
// A menu built from the module's menu resource id, or 0; the lock must be held.
std::uintptr_t load_menu_locked(plat::ModuleHandle module, u32 menu_id);

// What a control's parent receives with WM_NOTIFY: the layout of the Windows NMHDR.
struct NotifyHeader {
  plat::WindowHandle from;
  std::uintptr_t id;
  u32 code;
};

// Calls a window's procedure on the calling thread (the lock must not be held); 0 when the
// window does not exist or has no procedure.
std::intptr_t send_locally(plat::WindowHandle window, u32 message, std::uintptr_t wparam, std::intptr_t lparam);

// The calling thread's last error (GetLastError).
void set_last_error(u32 code);

// Forgets classes, resources, message queues and the priority class (the windows and menus
// are forgotten with the records).
void reset_gui();
void reset_queues();

// Windows error codes the stand-in reports.
enum : u32 {
  ERROR_INVALID_WINDOW_HANDLE_ = 1400,
  ERROR_INVALID_MENU_HANDLE_ = 1401,
  ERROR_CANNOT_FIND_WND_CLASS_ = 1407,
  ERROR_CLASS_ALREADY_EXISTS_ = 1410,
  ERROR_MENU_ITEM_NOT_FOUND_ = 1456,
  ERROR_CONTROL_ID_NOT_FOUND_ = 1421,
  ERROR_RESOURCE_NAME_NOT_FOUND_ = 1814,
  ERROR_INVALID_PARAMETER_ = 87,
  ERROR_ACCESS_DENIED_ = 5,
};

}  // namespace stand_in::window_system
