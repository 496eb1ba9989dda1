#include <windows.h>

#include "platform/platform.h"

namespace plat {

int message_box(WindowHandle owner, const char* text, const char* caption, u32 style) {
  return MessageBoxA(static_cast<HWND>(owner), text, caption, style);
}

WindowHandle window_find(const char* class_name, const char* title) { return FindWindowA(class_name, title); }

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

}  // namespace plat
