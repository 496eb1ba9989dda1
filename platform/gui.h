#pragma once
// The plugin's own window: window classes, top-level windows, a dialog from the library's
// resources with its controls, the tree view, menus, the message loop and string resources
// (user32 and comctl32), and the process's priority class. win32/gui.cpp is the real API;
// standin/gui*.cpp the stand-in, whose windows belong to the thread that creates them and whose
// input arrives in that thread's message loop (see standin/stand_in_gui.h).
#include "platform/platform.h"

namespace plat {

using MenuHandle = void*;
using TreeItem = void*;
using AcceleratorHandle = void*;

// Messages and notification codes, with the values of the Windows constants.
enum : u32 {
  WM_NULL_ = 0x0000,
  WM_DESTROY_ = 0x0002,
  WM_PAINT_ = 0x000F,
  WM_CLOSE_ = 0x0010,
  WM_NOTIFY_ = 0x004E,
  WM_INITDIALOG_ = 0x0110,
  WM_COMMAND_ = 0x0111,
  WM_LBUTTONDOWN_ = 0x0201,
  WM_LBUTTONUP_ = 0x0202,
  WM_LBUTTONDBLCLK_ = 0x0203,
  WM_APP_ = 0x8000,
};
enum : u32 { BN_CLICKED_ = 0 };
enum : i32 { TVN_SELCHANGED_ = -402, TVN_SELCHANGEDW_ = -451 };  // TVN_SELCHANGEDA and its wide twin

// Class and window styles.
enum : u32 {
  CS_VREDRAW_ = 0x0001,
  CS_HREDRAW_ = 0x0002,
  WS_EX_TOOLWINDOW_ = 0x00000080,
  WS_POPUP_ = 0x80000000,
  WS_CAPTION_ = 0x00C00000,
  WS_SYSMENU_ = 0x00080000,
};

// The key that moves among a dialog's controls.
enum : u32 { VK_TAB_ = 0x09 };

// ShowWindow commands.
enum : int { SW_HIDE_ = 0, SW_SHOW_ = 5, SW_RESTORE_ = 9 };

// Menu item states (MFS_*).
enum : u32 { MENU_ENABLED = 0x0000, MENU_UNCHECKED = 0x0000, MENU_GRAYED = 0x0003, MENU_CHECKED = 0x0008 };

// Process priority classes.
enum : u32 {
  IDLE_PRIORITY_CLASS_ = 0x00000040,
  BELOW_NORMAL_PRIORITY_CLASS_ = 0x00004000,
  NORMAL_PRIORITY_CLASS_ = 0x00000020,
  ABOVE_NORMAL_PRIORITY_CLASS_ = 0x00008000,
  HIGH_PRIORITY_CLASS_ = 0x00000080,
};

// GetLastError of the calling thread.
u32 last_error();

// LoadStringA: copies at most size - 1 characters and a NUL; the number copied (0: none).
u32 load_string(ModuleHandle module, u32 id, char* out, u32 size);

// InitCommonControlsEx for the tree-view classes.
bool common_controls_init_tree();

struct WindowClass {
  u32 style;               // CS_*
  WindowProc proc;
  ModuleHandle instance;   // holds the icon and the menu
  u32 icon_id;             // icon and small icon (a missing icon leaves the class without one)
  u32 menu_id;
  const char* class_name;
};
// RegisterClassExA with the arrow cursor and the window background colour.
bool window_class_register(const WindowClass& window_class);
// CreateWindowExA; null on failure.
WindowHandle window_create(u32 ex_style, const char* class_name, const char* title, u32 style, i32 x, i32 y,
                           i32 width, i32 height, WindowHandle parent, ModuleHandle instance);
// DestroyWindow.
void window_destroy(WindowHandle window);
std::intptr_t window_default_proc(WindowHandle window, u32 message, std::uintptr_t wparam, std::intptr_t lparam);
// ShowWindow; true when the window was visible before.
bool window_show(WindowHandle window, int command);
void window_to_foreground(WindowHandle window);
// BeginPaint and EndPaint with nothing drawn between.
void window_paint_nothing(WindowHandle window);
// Whether the calling thread owns the window (created it).
bool window_of_current_thread(WindowHandle window);
// Centres a top-level window, its size kept, in the work area (the screen less the taskbar) of
// the monitor nearest to beside (MonitorFromWindow, MONITOR_DEFAULTTONEAREST; GetMonitorInfoA),
// of the primary monitor when beside is null; a window larger than the work area keeps its
// top-left corner in it. False (the window not moved) when either window does not exist.
bool window_center_on_monitor(WindowHandle window, WindowHandle beside);
// ChangeWindowMessageFilterEx with MSGFLT_ALLOW: the window takes the message also from a
// program of lower integrity (an elevated process hears a registered message from Explorer
// only so). False where the system has no such filter (before Windows 7) or it failed.
bool window_allow_message(WindowHandle window, u32 message);

// CreateDialogParamA: a modeless dialog from the module's resources; null on failure. The
// dialog procedure answers like a window procedure (true when it handled the message).
WindowHandle dialog_create(ModuleHandle instance, u32 dialog_id, WindowHandle parent, WindowProc dialog_proc);
WindowHandle dialog_item(WindowHandle dialog, u32 id);
// MapDialogRect: a width and height in the dialog's units become pixels, by the dialog's font
// and the display's scaling; false (the sizes unchanged) when the dialog does not exist.
bool dialog_units_to_pixels(WindowHandle dialog, i32* width, i32* height);
// Sizes a top-level window so that its client area is width by height pixels
// (AdjustWindowRectEx with its own styles and menu bar, then SetWindowPos; it does not move).
bool window_fit_client(WindowHandle window, i32 width, i32 height);
bool dialog_item_set_text(WindowHandle dialog, u32 id, const char* text);
bool button_checked(WindowHandle dialog, u32 id);
void button_check(WindowHandle dialog, u32 id, bool checked);

// The control and code of a WM_NOTIFY message (its lParam).
struct Notification {
  u32 control_id;
  i32 code;
};
Notification notification_of(std::intptr_t lparam);

// Tree view: insert an item as the last child of parent (null: a root item); the selected
// item (null: none); an item's text (false when it cannot be read).
TreeItem tree_insert(WindowHandle tree, TreeItem parent, const char* text);
TreeItem tree_selection(WindowHandle tree);
bool tree_item_text(WindowHandle tree, TreeItem item, char* out, u32 size);

// Menus: the window's menu bar; SetMenuItemInfoA with the state only, by command;
// CheckMenuItem by command; DrawMenuBar.
MenuHandle window_menu(WindowHandle window);
bool menu_item_set_state(MenuHandle menu, u32 id, u32 state);
bool menu_item_check(MenuHandle menu, u32 id, bool checked);
bool menu_bar_redraw(WindowHandle window);

// The calling thread's message loop.
struct Message {
  alignas(8) unsigned char storage[48];
};
// GetMessageA: false for WM_QUIT or a failure.
bool message_get(Message* message);
AcceleratorHandle accelerators_load(ModuleHandle module, u32 id);
// TranslateAcceleratorA: true when the message became a command.
bool accelerator_translate(WindowHandle window, AcceleratorHandle accelerators, Message* message);
void message_translate(const Message* message);
// IsDialogMessageA: the dialog keys (Tab to the next control, arrows within a group) of a
// message for the dialog or its controls; true when it was one and has been handled.
bool dialog_message(WindowHandle dialog, Message* message);
void message_dispatch(const Message* message);
// PostMessageA: queued for the thread that owns the window.
bool message_post(WindowHandle window, u32 message, std::uintptr_t wparam, std::intptr_t lparam);
// An edit control as a log: text added at its end (EM_SETSEL to the end, EM_REPLACESEL,
// EM_SCROLLCARET), so that only the new text is drawn and the newest line stays in view; the
// oldest count characters removed (EM_SETSEL 0..count, EM_REPLACESEL), the caret back at the end.
void edit_append(WindowHandle edit, const char* text);
void edit_remove_front(WindowHandle edit, u32 count);
// GetWindowTextLengthA.
u32 window_text_length(WindowHandle window);

// RegisterWindowMessageA: the same number for the same name in every program (0xC000-0xFFFF),
// 0 on failure. Explorer sends "TaskbarCreated" to every top-level window when it starts again.
u32 register_window_message(const char* name);

// SetPriorityClass.
bool process_priority_set(ProcessHandle process, u32 priority_class);

}  // namespace plat
