/*
 * Maps the platform's window, dialog, tree view, menu, message loop and edit control calls onto
 * user32 and comctl32, casting its opaque handles to the Windows types. A Message holds a MSG in
 * its own storage, so a loop calls message_get, then accelerator_translate or dialog_message, and
 * then message_translate and message_dispatch, all on the same Message. Most functions turn a
 * Windows BOOL result into a bool.
 */
#include <windows.h>
#include <commctrl.h>

#include <cstring>

#include "platform/gui.h"

namespace plat {

namespace {
HWND hwnd(WindowHandle window) { return static_cast<HWND>(window); }
HINSTANCE instance_of(ModuleHandle module) { return static_cast<HINSTANCE>(module); }
// Windows reads and writes the MSG directly inside the Message's bytes.
MSG* msg(Message* message) { return reinterpret_cast<MSG*>(message->storage); }
const MSG* msg(const Message* message) { return reinterpret_cast<const MSG*>(message->storage); }
// msg reinterprets Message::storage in place, so the storage must hold a whole MSG or the build
// fails.
static_assert(sizeof(MSG) <= sizeof(Message::storage));
}  // namespace

u32 last_error() { return GetLastError(); }

// LoadStringA returns the number of characters copied, or 0 when the string is missing; in that
// case the buffer is emptied so callers never read stale text. The size guard keeps a zero-length
// buffer from being written.
u32 load_string(ModuleHandle module, u32 id, char* out, u32 size) {
  int copied = LoadStringA(instance_of(module), id, out, static_cast<int>(size));
  if (copied <= 0 && size > 0) out[0] = '\0';
  return copied > 0 ? static_cast<u32>(copied) : 0;
}

// Registers the tree view window class, which must happen before any tree view control is created.
bool common_controls_init_tree() {
  INITCOMMONCONTROLSEX controls;
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_TREEVIEW_CLASSES;
  return InitCommonControlsEx(&controls) != 0;
}

// Both the large and small icon come from the same icon id, with the standard arrow cursor and the
// system window color; false when registration fails, for example when the class name already
// exists.
bool window_class_register(const WindowClass& window_class) {
  WNDCLASSEXA data;
  std::memset(&data, 0, sizeof data);
  data.cbSize = sizeof data;
  data.style = window_class.style;
  data.lpfnWndProc = reinterpret_cast<WNDPROC>(window_class.proc);
  data.hInstance = instance_of(window_class.instance);
  data.hIcon = LoadIconA(data.hInstance, MAKEINTRESOURCEA(window_class.icon_id));
  data.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));  // IDC_ARROW
  // A system color index plus one is how a class asks for that color's brush.
  data.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  data.lpszMenuName = MAKEINTRESOURCEA(window_class.menu_id);
  data.lpszClassName = window_class.class_name;
  data.hIconSm = LoadIconA(data.hInstance, MAKEINTRESOURCEA(window_class.icon_id));
  return RegisterClassExA(&data) != 0;
}

// No menu handle and no creation data are passed, so a top-level window takes its class's menu.
WindowHandle window_create(u32 ex_style, const char* class_name, const char* title, u32 style, i32 x, i32 y,
                           i32 width, i32 height, WindowHandle parent, ModuleHandle instance) {
  return CreateWindowExA(ex_style, class_name, title, style, x, y, width, height, hwnd(parent), nullptr,
                         instance_of(instance), nullptr);
}

void window_destroy(WindowHandle window) { DestroyWindow(hwnd(window)); }

std::intptr_t window_default_proc(WindowHandle window, u32 message, std::uintptr_t wparam, std::intptr_t lparam) {
  return DefWindowProcA(hwnd(window), message, wparam, lparam);
}

// The result tells whether the window was visible before the call, not whether the call succeeded.
bool window_show(WindowHandle window, int command) { return ShowWindow(hwnd(window), command) != 0; }
void window_to_foreground(WindowHandle window) { SetForegroundWindow(hwnd(window)); }

// Validates the update region without drawing anything, so WM_PAINT stops arriving for that area.
void window_paint_nothing(WindowHandle window) {
  PAINTSTRUCT paint;
  BeginPaint(hwnd(window), &paint);
  EndPaint(hwnd(window), &paint);
}

// True only when the calling thread created the window; an invalid handle yields thread id 0,
// which never matches.
bool window_of_current_thread(WindowHandle window) {
  return GetWindowThreadProcessId(hwnd(window), nullptr) == GetCurrentThreadId();
}

// With beside, the window is centered on the monitor nearest to it; without beside, on the primary
// monitor, which holds the point 0,0.
bool window_center_on_monitor(WindowHandle window, WindowHandle beside) {
  HMONITOR monitor = beside != nullptr ? MonitorFromWindow(hwnd(beside), MONITOR_DEFAULTTONEAREST)
                                     : MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  RECT rect;
  // Fails when beside is no longer a window, or when the monitor's or the window's rectangle
  // cannot be read.
  if (monitor == nullptr || (beside != nullptr && !IsWindow(hwnd(beside))) || !GetMonitorInfoA(monitor, &info) ||
      !GetWindowRect(hwnd(window), &rect))
    return false;
  const RECT& work = info.rcWork;
  // Example: a 1920-pixel work area starting at left 0 and an 800-pixel window give x = 0 + (1920
  // - 800) / 2 = 560.
  LONG x = work.left + ((work.right - work.left) - (rect.right - rect.left)) / 2;
  LONG y = work.top + ((work.bottom - work.top) - (rect.bottom - rect.top)) / 2;
  // A window larger than the work area gives a negative offset, so x and y are clamped to the work
  // area's top-left corner; size, z-order and activation stay unchanged.
  return SetWindowPos(hwnd(window), nullptr, x > work.left ? x : work.left, y > work.top ? y : work.top, 0, 0,
                      SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

// Lets message through the window's UIPI filter so a lower-integrity process can send it; false
// when the function is unavailable or the call fails.
bool window_allow_message(WindowHandle window, u32 message) {
  // Windows 7 and later: looked up, so that the library still loads on older systems.
  using Filter = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
  constexpr DWORD allow = 1;  // MSGFLT_ALLOW
  HMODULE user32 = GetModuleHandleA("user32.dll");
  auto filter = user32 != nullptr ? reinterpret_cast<Filter>(reinterpret_cast<void (*)()>(
                                        GetProcAddress(user32, "ChangeWindowMessageFilterEx")))
                                  : nullptr;
  return filter != nullptr && filter(hwnd(window), message, allow, nullptr) != 0;
}

// Creates a modeless dialog from a resource with no init parameter; null on failure.
WindowHandle dialog_create(ModuleHandle instance, u32 dialog_id, WindowHandle parent, WindowProc dialog_proc) {
  return CreateDialogParamA(instance_of(instance), MAKEINTRESOURCEA(dialog_id), hwnd(parent),
                            reinterpret_cast<DLGPROC>(dialog_proc), 0);
}

WindowHandle dialog_item(WindowHandle dialog, u32 id) { return GetDlgItem(hwnd(dialog), static_cast<int>(id)); }

// Converts dialog units to pixels in place, using the dialog's font; width and height are
// untouched on failure.
bool dialog_units_to_pixels(WindowHandle dialog, i32* width, i32* height) {
  RECT rect{0, 0, *width, *height};
  if (!MapDialogRect(hwnd(dialog), &rect)) return false;
  *width = rect.right - rect.left;
  *height = rect.bottom - rect.top;
  return true;
}

// Resizes the window so its client area is width by height: AdjustWindowRectEx adds the frame for
// its current styles and for a menu bar if one exists, and the position stays.
bool window_fit_client(WindowHandle window, i32 width, i32 height) {
  RECT rect{0, 0, width, height};
  DWORD style = static_cast<DWORD>(GetWindowLongA(hwnd(window), GWL_STYLE));
  DWORD ex_style = static_cast<DWORD>(GetWindowLongA(hwnd(window), GWL_EXSTYLE));
  if (!AdjustWindowRectEx(&rect, style, GetMenu(hwnd(window)) != nullptr, ex_style)) return false;
  return SetWindowPos(hwnd(window), nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE) != 0;
}

bool dialog_item_set_text(WindowHandle dialog, u32 id, const char* text) {
  return SetDlgItemTextA(hwnd(dialog), static_cast<int>(id), text) != 0;
}

// An indeterminate button reads as unchecked.
bool button_checked(WindowHandle dialog, u32 id) {
  return IsDlgButtonChecked(hwnd(dialog), static_cast<int>(id)) == BST_CHECKED;
}

void button_check(WindowHandle dialog, u32 id, bool checked) {
  CheckDlgButton(hwnd(dialog), static_cast<int>(id), checked ? BST_CHECKED : BST_UNCHECKED);
}

// lparam must point at a WM_NOTIFY's NMHDR; the code is made signed because common control
// notification codes are negative.
Notification notification_of(std::intptr_t lparam) {
  const NMHDR* header = reinterpret_cast<const NMHDR*>(lparam);
  return {static_cast<u32>(header->idFrom), static_cast<i32>(header->code)};
}

// Appends text as the last child of parent, or as a root item when parent is null; the text is
// only read, and the result is the new item or null.
TreeItem tree_insert(WindowHandle tree, TreeItem parent, const char* text) {
  TVINSERTSTRUCTA insert;
  std::memset(&insert, 0, sizeof insert);
  insert.hParent = parent != nullptr ? static_cast<HTREEITEM>(parent) : TVI_ROOT;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT;
  insert.item.pszText = const_cast<char*>(text);
  return reinterpret_cast<TreeItem>(
      SendMessageA(hwnd(tree), TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

// The caret item is the selected one; null when nothing is selected.
TreeItem tree_selection(WindowHandle tree) {
  return reinterpret_cast<TreeItem>(SendMessageA(hwnd(tree), TVM_GETNEXTITEM, TVGN_CARET, 0));
}

// out is emptied first and its last byte zeroed after the read, so it is always terminated and a
// long item text is cut to size - 1 characters.
bool tree_item_text(WindowHandle tree, TreeItem item, char* out, u32 size) {
  if (size == 0) return false;
  out[0] = '\0';
  TVITEMA data;
  std::memset(&data, 0, sizeof data);
  data.mask = TVIF_TEXT;
  data.hItem = static_cast<HTREEITEM>(item);
  data.pszText = out;
  data.cchTextMax = static_cast<int>(size);
  bool read = SendMessageA(hwnd(tree), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data)) != 0;
  out[size - 1] = '\0';
  return read;
}

MenuHandle window_menu(WindowHandle window) { return GetMenu(hwnd(window)); }

// Finds the item by command id; MIIM_STATE sets the whole state, so any flag not included in state
// is cleared.
bool menu_item_set_state(MenuHandle menu, u32 id, u32 state) {
  MENUITEMINFOA info;
  std::memset(&info, 0, sizeof info);
  info.cbSize = sizeof info;
  info.fMask = MIIM_STATE;
  info.fState = state;
  return SetMenuItemInfoA(static_cast<HMENU>(menu), id, FALSE, &info) != 0;
}

// CheckMenuItem returns the previous check state, or -1 when the item does not exist, so only -1
// means failure.
bool menu_item_check(MenuHandle menu, u32 id, bool checked) {
  return CheckMenuItem(static_cast<HMENU>(menu), id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED)) !=
         static_cast<DWORD>(-1);
}

// Changes to a menu bar appear only after the bar is redrawn.
bool menu_bar_redraw(WindowHandle window) { return DrawMenuBar(hwnd(window)) != 0; }

// GetMessageA returns 0 for WM_QUIT and -1 on error, and both end the loop as false.
bool message_get(Message* message) { return GetMessageA(msg(message), nullptr, 0, 0) > 0; }

AcceleratorHandle accelerators_load(ModuleHandle module, u32 id) {
  return LoadAcceleratorsA(instance_of(module), MAKEINTRESOURCEA(id));
}

// True when the key was in the table and was sent as a command; the caller must then skip
// translating and dispatching it.
bool accelerator_translate(WindowHandle window, AcceleratorHandle accelerators, Message* message) {
  return TranslateAcceleratorA(hwnd(window), static_cast<HACCEL>(accelerators), msg(message)) != 0;
}

void message_translate(const Message* message) { TranslateMessage(msg(message)); }
void message_dispatch(const Message* message) { DispatchMessageA(msg(message)); }
// True when the dialog handled the message, such as a Tab between controls; it must then not be
// dispatched again.
bool dialog_message(WindowHandle dialog, Message* message) { return IsDialogMessageA(hwnd(dialog), msg(message)) != 0; }

// Queues the message and returns without waiting for the window's procedure.
bool message_post(WindowHandle window, u32 message, std::uintptr_t wparam, std::intptr_t lparam) {
  return PostMessageA(hwnd(window), message, wparam, lparam) != 0;
}

// Every process registering the same name gets the same number, from 0xC000 to 0xFFFF; 0 on
// failure.
u32 register_window_message(const char* name) { return RegisterWindowMessageA(name); }

namespace {
// An empty selection at the text's length places the caret after the last character.
void caret_to_end(HWND edit) {
  LRESULT length = GetWindowTextLengthA(edit);
  SendMessageA(edit, EM_SETSEL, static_cast<WPARAM>(length), length);
}
}  // namespace

// Replacing the empty selection at the end inserts the text there; FALSE keeps it out of the undo
// buffer, and the caret is then scrolled into view.
void edit_append(WindowHandle edit, const char* text) {
  caret_to_end(hwnd(edit));
  SendMessageA(hwnd(edit), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text));
  SendMessageA(hwnd(edit), EM_SCROLLCARET, 0, 0);
}

// Selects the first count characters and replaces them with nothing, then returns the caret to the
// end and scrolls to it.
void edit_remove_front(WindowHandle edit, u32 count) {
  SendMessageA(hwnd(edit), EM_SETSEL, 0, static_cast<LPARAM>(count));
  SendMessageA(hwnd(edit), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
  caret_to_end(hwnd(edit));
  SendMessageA(hwnd(edit), EM_SCROLLCARET, 0, 0);
}

u32 window_text_length(WindowHandle window) { return static_cast<u32>(GetWindowTextLengthA(hwnd(window))); }

// Succeeds only for a handle opened with the right to set process information.
bool process_priority_set(ProcessHandle process, u32 priority_class) {
  return SetPriorityClass(static_cast<HANDLE>(process), priority_class) != 0;
}

}  // namespace plat
