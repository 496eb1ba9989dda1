/*
 * Wraps window, keyboard, cursor and tray-icon calls, mostly one call each, converting the
 * platform's handle types to the system's. window_find_own walks the top-level windows with
 * EnumWindows and keeps the first one owned by this process whose class matches. The tray
 * functions build a NOTIFYICONDATAA from the platform's TrayIcon for each call.
 */
#include <windows.h>
#include <shellapi.h>

#include <cstring>

#include "platform/platform.h"

namespace plat {

int message_box(WindowHandle owner, const char* text, const char* caption, u32 style) {
  return MessageBoxA(static_cast<HWND>(owner), text, caption, style);
}

WindowHandle window_find(const char* class_name, const char* title) { return FindWindowA(class_name, title); }

namespace {
// Carries the search's inputs into the enumeration callback and its result out; found stays null
// when no window matches.
struct OwnSearch {
  const char* class_name;
  DWORD process_id;
  HWND found;
};

// Returning TRUE keeps EnumWindows going, and FALSE stops it at the first match. Windows of other
// processes, or whose owner or class cannot be read, are skipped. Class names are compared
// ignoring case.
BOOL CALLBACK own_window_of_class(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<OwnSearch*>(context);
  DWORD owner = 0;
  if (GetWindowThreadProcessId(window, &owner) == 0 || owner != search->process_id) return TRUE;
  char name[256];
  if (GetClassNameA(window, name, sizeof name) == 0 || lstrcmpiA(name, search->class_name) != 0) return TRUE;
  search->found = window;
  return FALSE;
}
}  // namespace

WindowHandle window_find_own(const char* class_name) {
  OwnSearch search{class_name, GetCurrentProcessId(), nullptr};
  EnumWindows(own_window_of_class, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

WindowHandle window_first_child(WindowHandle window) { return GetWindow(static_cast<HWND>(window), GW_CHILD); }

WindowHandle window_next_sibling(WindowHandle window) { return GetWindow(static_cast<HWND>(window), GW_HWNDNEXT); }

void listbox_add_string(WindowHandle list, const char* text) {
  SendMessageA(static_cast<HWND>(list), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void window_redraw(WindowHandle window, u32 flags) { RedrawWindow(static_cast<HWND>(window), nullptr, nullptr, flags); }

u32 window_get_text(WindowHandle window, char* out, u32 size) {
  return static_cast<u32>(GetWindowTextA(static_cast<HWND>(window), out, static_cast<int>(size)));
}

bool window_set_text(WindowHandle window, const char* text) {
  return SetWindowTextA(static_cast<HWND>(window), text) != 0;
}

WindowProc window_get_proc(WindowHandle window) {
  return reinterpret_cast<WindowProc>(GetWindowLongA(static_cast<HWND>(window), GWL_WNDPROC));
}

// Replaces the window's procedure and returns the previous one, which window_call_proc can pass
// messages on to.
WindowProc window_set_proc(WindowHandle window, WindowProc proc) {
  return reinterpret_cast<WindowProc>(
      SetWindowLongA(static_cast<HWND>(window), GWL_WNDPROC, reinterpret_cast<LONG>(proc)));
}

std::intptr_t window_call_proc(WindowProc proc, WindowHandle window, u32 message, std::uintptr_t wparam,
                               std::intptr_t lparam) {
  return CallWindowProcA(reinterpret_cast<WNDPROC>(proc), static_cast<HWND>(window), message, wparam, lparam);
}

WindowHandle foreground_window() { return GetForegroundWindow(); }
bool window_visible(WindowHandle window) { return IsWindowVisible(static_cast<HWND>(window)) != 0; }
void window_show_normal(WindowHandle window) { ShowWindow(static_cast<HWND>(window), SW_SHOWNORMAL); }
void window_invalidate(WindowHandle window) { InvalidateRect(static_cast<HWND>(window), nullptr, TRUE); }

i16 key_scan(char character) { return VkKeyScanA(character); }
// MapVirtualKey's type 0 gives the key's scan code; type 2, in map_key_to_char, gives its
// unshifted character, or 0 when it has none.
u32 map_key_to_scan_code(u32 virtual_key) { return MapVirtualKeyA(virtual_key, 0); }
u32 map_key_to_char(u32 virtual_key) { return MapVirtualKeyA(virtual_key, 2); }
// The result's high bit is set while the key is down.
i16 async_key_state(u32 virtual_key) { return GetAsyncKeyState(static_cast<int>(virtual_key)); }

void cursor_get(i32* x, i32* y) {
  POINT point{0, 0};
  // If the call fails, x and y get 0, 0, since point starts zeroed.
  GetCursorPos(&point);
  *x = point.x;
  *y = point.y;
}

void cursor_set(i32 x, i32 y) { SetCursorPos(x, y); }

// x and y are read and replaced in place; on failure they are left unchanged. The same holds for
// client_to_screen.
bool screen_to_client(WindowHandle window, i32* x, i32* y) {
  POINT point{*x, *y};
  if (!ScreenToClient(static_cast<HWND>(window), &point)) return false;
  *x = point.x;
  *y = point.y;
  return true;
}

bool client_to_screen(WindowHandle window, i32* x, i32* y) {
  POINT point{*x, *y};
  if (!ClientToScreen(static_cast<HWND>(window), &point)) return false;
  *x = point.x;
  *y = point.y;
  return true;
}

namespace {
// The record is zeroed first, so fields TrayIcon does not carry stay 0. cbSize comes from
// icon->size and tells the system how much of the record to read.
NOTIFYICONDATAA tray_record(const TrayIcon* icon) {
  NOTIFYICONDATAA data;
  std::memset(&data, 0, sizeof data);
  data.cbSize = icon->size;  // the first version of the record: 88 bytes
  data.hWnd = static_cast<HWND>(icon->owner);
  data.uID = icon->id;
  data.uFlags = icon->flags;
  data.uCallbackMessage = icon->callback_message;
  data.hIcon = static_cast<HICON>(icon->icon);
  // The tip is copied at the size of TrayIcon's array, which must not exceed szTip.
  std::memcpy(data.szTip, icon->tip, sizeof icon->tip);
  return data;
}
}  // namespace

bool tray_icon_add(const TrayIcon* icon) {
  NOTIFYICONDATAA data = tray_record(icon);
  return Shell_NotifyIconA(NIM_ADD, &data) != 0;
}

bool tray_icon_delete(const TrayIcon* icon) {
  NOTIFYICONDATAA data = tray_record(icon);
  return Shell_NotifyIconA(NIM_DELETE, &data) != 0;
}

IconHandle icon_extract_small(const char* file, u32 index) {
  HICON small = nullptr;
  // Only the small icon is asked for. A result of 0 or -1 is treated as failure and gives null.
  UINT extracted = ExtractIconExA(file, static_cast<int>(index), nullptr, &small, 1);
  return extracted != 0 && extracted != static_cast<UINT>(-1) ? small : nullptr;
}

}  // namespace plat
