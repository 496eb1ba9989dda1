#pragma once
// The shell's notification area for the Windows build under Wine. Wine's null display driver
// runs no taskbar: Shell_NotifyIcon finds no "Shell_TrayWnd" window and fails (error 1407). So
// the stand-in can be the shell's tray itself: a thread of its own owns a window of that class,
// takes the icons that Wine's shell32 hands it (WM_COPYDATA) and keeps what the shell keeps of
// each: its owner window, id and callback message (the callbacks of version 0: the id and the
// mouse message). A Wine prefix is one desktop for all its programs, and Shell_NotifyIcon goes
// to the first tray window it finds there: so one program at a time runs a tray (the tests that
// start one share a lock), and a program reads only the icons of its own windows.
#include <windows.h>

namespace sim {

struct TrayIconEntry {
  HWND owner = nullptr;
  UINT id = 0;
  UINT callback_message = 0;
};

// Starts the tray (once per process), before the plugin may add its icon.
void shell_tray_start();
// The first icon in the tray that belongs to a window of this process; false when there is none.
bool shell_tray_first_icon(TrayIconEntry* icon);
// A restarted shell's tray: empty.
void shell_tray_clear();

}  // namespace sim
