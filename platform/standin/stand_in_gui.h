#pragma once
// Controls of the stand-in's window classes, dialogs, tree views and menus (platform/gui.h),
// used by tests and by starcraft-sim: the resources a module carries, what a player sees of a
// window, and a player's input. As on Windows, a window belongs to the thread that created
// it: input is delivered to that thread's message loop, and the caller waits until it has
// been handled there.
#include <functional>
#include <string>
#include <vector>

#include "platform/gui.h"

namespace stand_in {

// ---- resources of a module (what the resource compiler puts into the Windows library) -------
struct DialogControl {
  u32 id;
  const char* class_name;
  const char* text;
  u32 style;
  i16 x, y, width, height;  // dialog units
};
struct DialogTemplate {
  u32 id;
  u32 style;
  const char* font;
  u16 point_size;
  i16 width, height;
  const DialogControl* controls;
  u32 control_count;
};
enum class MenuEntry : u32 { popup, item, separator, end_popup };
struct MenuTemplateEntry {
  MenuEntry kind;
  const char* text;  // popups and items
  u32 id;            // items
  u32 state;         // items: plat::MENU_GRAYED, plat::MENU_CHECKED
};
struct MenuTemplate {
  u32 id;
  const MenuTemplateEntry* entries;
  u32 entry_count;
};
struct StringResource {
  u32 id;
  const char* text;
};
struct ModuleResources {
  const DialogTemplate* dialogs;
  u32 dialog_count;
  const MenuTemplate* menus;
  u32 menu_count;
  const StringResource* strings;
  u32 string_count;
};
// The loader's part: the module's resources become what load_string, dialog_create and the
// class menus find for that module handle. The table must live as long as the module.
void add_module_resources(plat::ModuleHandle module, const ModuleResources* resources);
// The name under which a library of the stand-in exports its resource table.
inline constexpr char module_resources_symbol[] = "velkor_module_resources";

// InitCommonControlsEx fails (a system without the tree view).
void set_common_controls_fail(bool fail);

// ---- what a player sees ----------------------------------------------------------------------
struct WindowView {
  bool exists = false;
  std::string class_name;
  std::string text;
  bool visible = false;  // the window's own visibility (WS_VISIBLE)
  bool checked = false;  // a check box
  u32 control_id = 0;
  u32 style = 0;
  i32 x = 0, y = 0, width = 0, height = 0;
  u32 selection_start = 0, selection_end = 0;  // an edit control's
  bool newest_line_in_view = true;  // an edit control's last line among those it shows
  i32 client_width = 0, client_height = 0;  // inside the borders, caption and menu bar
};
// The lines an edit control shows at once.
constexpr u32 edit_visible_lines = 12;
WindowView window_view(plat::WindowHandle window);
std::vector<plat::WindowHandle> window_children(plat::WindowHandle window);
// The process's windows (every one, child windows and controls too) and menus: its USER objects.
u32 user_object_count();

struct TreeView {
  plat::TreeItem item;
  std::string text;
  std::vector<TreeView> children;
};
// The items of a tree view as they are nested; the selected item (null: none).
std::vector<TreeView> tree_items(plat::WindowHandle tree);
plat::TreeItem tree_selected(plat::WindowHandle tree);
// The first item with this text in the tree's order (a parent before its children), or null.
plat::TreeItem tree_find(plat::WindowHandle tree, const std::string& text);

struct MenuView {
  std::string text;
  u32 id = 0;
  u32 state = 0;
  bool separator = false;
  std::vector<MenuView> items;  // a pop-up's items
};
// The menu bar of a window: its pop-ups with their items.
std::vector<MenuView> menu_bar(plat::WindowHandle window);
u32 menu_bar_redraw_count(plat::WindowHandle window);
// Removes an item from a window's menus (a damaged menu for the failure paths).
void menu_remove_item(plat::WindowHandle window, u32 id);

// ---- a player's input --------------------------------------------------------------------------
// Runs action in the message loop of the thread that owns window and waits until it has run
// there (at once when the caller is that thread). False when the window does not exist or its
// thread did not handle it within timeout_ms.
bool deliver(plat::WindowHandle window, std::function<void()> action, u32 timeout_ms = 20000);
// What SendMessage does for the stand-in's platform calls that send (a list box's new line, a
// redraw, ShowWindow): runs action on the thread that owns window. The owner runs it at once;
// another thread queues it for the owner, which runs it the next time it takes messages, and
// waits meanwhile (running what is sent to itself). A thread that never took messages has no
// message loop to wait for (a test's own thread): the action runs at once. An owner that takes
// nothing within the send time-out (10 s) is blocked, on Windows a hang of both threads: a
// fault, and the action runs on the caller's thread so that the run goes on. False when the
// window does not exist.
bool send_to_owner(plat::WindowHandle window, const std::function<void()>& action);
// What the game's loop does each frame (PeekMessage and DispatchMessage until none is left):
// runs what other threads sent to the calling thread's windows and dispatches what was posted
// to them. The first call makes the thread one with a message loop.
void peek_messages();
// Waits ms milliseconds, taking sent messages meanwhile (a game thread that waits keeps its
// message loop running).
void wait_taking_messages(u32 ms);
// The send time-out; reset() brings back 10 s.
void set_send_timeout_ms(u32 ms);
// Clicks an item of a tree view: the tree's parent is notified of a changed selection (not when
// the item was already selected).
bool select_tree_item(plat::WindowHandle tree, plat::TreeItem item);
// Clicks a control: a check box changes state, and the parent receives the click. A hidden
// control cannot be clicked (false).
bool click(plat::WindowHandle control);
// Chooses an item of the window's menu bar; a grayed or missing item cannot be chosen (false).
bool choose_menu_item(plat::WindowHandle window, u32 id);
// The close box of the window's caption.
bool close_window(plat::WindowHandle window);
// Double-clicks the tray icon: its owner receives the icon's callback messages. False
// without an icon or an owner.
bool tray_double_click();
// A key pressed while window is in the foreground: WM_KEYDOWN for the window that has the
// keyboard focus (the window itself when none of its own has it), through its thread's message
// loop. False when the window does not exist or its thread did not take it in time.
bool press_key(plat::WindowHandle window, u32 key);
// The window with the keyboard focus (null: none). A dialog gives it to its first control
// that Tab reaches when its WM_INITDIALOG answers nonzero.
plat::WindowHandle focus();
// Display scaling in percent (100 at first; reset() brings 100 back): dialogs created after it
// have base units and window frames grow with it, as under a scaled Windows display.
void set_display_scale(u32 percent);
// SM_CXSMICON at the display's scaling: 16 pixels at 100 %.
i32 small_icon_size();
// Explorer starts again (after a crash or an update): the tray is empty, and every top-level
// window receives "TaskbarCreated" in its thread's loop (in an elevated process, only a window
// that allowed it: see set_elevated).
void explorer_restart();

// ---- the display and the process's integrity ----------------------------------------------
// A monitor's screen and its work area (the screen less the taskbar along its bottom).
struct MonitorView {
  i32 left, top, right, bottom;
  i32 work_left, work_top, work_right, work_bottom;
};
// The primary monitor, 1024 by 768 at (0, 0), first; reset() keeps it alone.
std::vector<MonitorView> monitors();
// Another monitor (to the right of the first at (1024, 0), or left of it at negative numbers),
// with a taskbar of 40 pixels.
void add_monitor(i32 left, i32 top, i32 width, i32 height);
// The process runs elevated (as administrator) while Explorer does not: UIPI keeps Explorer's
// registered messages from the process's windows unless a window allowed them
// (plat::window_allow_message). Not elevated at first and after reset().
void set_elevated(bool elevated);

// ---- the process --------------------------------------------------------------------------
// The priority class set last (NORMAL_PRIORITY_CLASS_ at first).
u32 priority_class();
// Called for every SetPriorityClass (the sim prints it).
using PriorityObserver = void (*)(u32 priority_class);
void set_priority_observer(PriorityObserver observer);

}  // namespace stand_in
