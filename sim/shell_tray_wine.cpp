// The stand-in's "Shell_TrayWnd" under Wine (sim/shell_tray_wine.h), and Explorer's restart.
#include "sim/shell_tray_wine.h"

#include <shellapi.h>

#include <mutex>
#include <vector>

#include "sim/desktop.h"
#include "sim/lock.h"
#include "sim/window_wine.h"

namespace sim {

namespace {

// What Wine's shell32 sends the tray: its own record of the icon (not Windows' layout), whose
// first fields are the owner window, id, flags and callback message of the NOTIFYICONDATA.
struct WineNotifyHead {
  LONG owner;
  UINT id;
  UINT flags;
  UINT callback_message;
};

Mutex icons_lock;
std::vector<TrayIconEntry> icons;  // in the order they were added

TrayIconEntry* find_locked(HWND owner, UINT id) {
  for (TrayIconEntry& icon : icons)
    if (icon.owner == owner && icon.id == id) return &icon;
  return nullptr;
}

// The shell's answer to Shell_NotifyIcon: TRUE when the icon was added, changed or deleted.
BOOL notify(DWORD command, const COPYDATASTRUCT* data) {
  if (data == nullptr || data->lpData == nullptr || data->cbData < sizeof(WineNotifyHead)) return FALSE;
  const auto* head = static_cast<const WineNotifyHead*>(data->lpData);
  HWND owner = reinterpret_cast<HWND>(static_cast<LONG_PTR>(head->owner));
  std::lock_guard lock(icons_lock);
  TrayIconEntry* icon = find_locked(owner, head->id);
  switch (command) {
    case NIM_ADD:
      if (icon != nullptr) return FALSE;  // the shell refuses a second icon of the same owner and id
      icons.push_back({owner, head->id, (head->flags & NIF_MESSAGE) != 0 ? head->callback_message : 0});
      return TRUE;
    case NIM_MODIFY:
      if (icon == nullptr) return FALSE;
      if ((head->flags & NIF_MESSAGE) != 0) icon->callback_message = head->callback_message;
      return TRUE;
    case NIM_DELETE:
      if (icon == nullptr) return FALSE;
      icons.erase(icons.begin() + (icon - icons.data()));
      return TRUE;
    default: return icon != nullptr;  // NIM_SETFOCUS, NIM_SETVERSION: the icons keep version 0's callbacks
  }
}

LRESULT CALLBACK tray_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COPYDATA) {
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
    return notify(data != nullptr ? static_cast<DWORD>(data->dwData) : ~DWORD{0}, data);
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

HANDLE tray_ready = nullptr;

DWORD WINAPI tray_thread(void*) {
  HWND tray = create_top_level_window({.class_name = "Shell_TrayWnd", .class_procedure = tray_procedure,
                                       .title = nullptr, .style = WS_POPUP, .extended_style = WS_EX_TOOLWINDOW,
                                       .width = 0, .height = 0});
  SetEvent(tray_ready);
  if (tray == nullptr) return 1;
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  return 0;
}

}  // namespace

void shell_tray_start() {
  static bool started = false;
  if (started) return;
  started = true;
  tray_ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE thread = CreateThread(nullptr, 0, tray_thread, nullptr, 0, nullptr);
  if (thread == nullptr) return;
  WaitForSingleObject(tray_ready, INFINITE);
  CloseHandle(thread);
}

bool shell_tray_first_icon(TrayIconEntry* icon) {
  std::lock_guard lock(icons_lock);
  for (const TrayIconEntry& shown : icons) {
    DWORD process = 0;
    if (GetWindowThreadProcessId(shown.owner, &process) == 0 || process != GetCurrentProcessId()) continue;
    *icon = shown;
    return true;
  }
  return false;
}

void shell_tray_clear() {
  std::lock_guard lock(icons_lock);
  icons.clear();
}

// A new Explorer starts with an empty tray and tells every top-level window with the registered
// message "TaskbarCreated"; the stand-in waits until each has handled it (20 s at most a window).
void explorer_restart() {
  shell_tray_clear();
  UINT taskbar_created = RegisterWindowMessageA("TaskbarCreated");
  DWORD_PTR result = 0;
  SendMessageTimeoutA(HWND_BROADCAST, taskbar_created, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, 20000, &result);
}

}  // namespace sim
