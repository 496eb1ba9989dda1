#pragma once
// The stand-in's own top-level windows under Wine: the game window, the Battle.net chat screen,
// other programs' windows and the shell's tray. Each is of a class of this program, registered
// with the first window of that class.
#include <windows.h>

namespace sim {

struct TopLevelWindow {
  const char* class_name;
  WNDPROC class_procedure;  // DefWindowProcA for a window that leaves everything to the system
  const char* title;        // null: none
  DWORD style;
  DWORD extended_style;
  int width;
  int height;
};

// The window at (0, 0), with no owner or menu; null when it could not be made (GetLastError says
// why). A class registered already keeps the procedure it was registered with.
HWND create_top_level_window(const TopLevelWindow& window);

}  // namespace sim
