// The desktop around StarCraft.exe under Wine: windows of other programs, real ones.
#include <windows.h>

#include "sim/desktop.h"
#include "sim/other_process_wine.h"
#include "sim/window_wine.h"
#include "sim/world.h"

namespace sim {

namespace {

constexpr DWORD other_window_wait_ms = 30000;  // a Wine process under qemu takes seconds to start

// Another program's window, in this process or in the other one.
HWND program_window(const std::string& class_name, DWORD extended_style) {
  return create_top_level_window({.class_name = class_name.c_str(), .class_procedure = DefWindowProcA, .title = "",
                                  .style = WS_POPUP | WS_VISIBLE, .extended_style = extended_style, .width = 100,
                                  .height = 100});
}

struct OtherSearch {
  const char* class_name;
  bool found;
};

BOOL CALLBACK find_other(HWND window, LPARAM search_address) {
  auto* search = reinterpret_cast<OtherSearch*>(search_address);
  DWORD process = 0;
  char name[256] = {};
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() || GetClassNameA(window, name, sizeof name) == 0 ||
      lstrcmpiA(name, search->class_name) != 0)
    return TRUE;
  search->found = true;
  return FALSE;
}

}  // namespace

void create_program_window(const std::string& class_name) {
  if (program_window(class_name, 0) == nullptr) say("window-create " + class_name + ": error " + std::to_string(GetLastError()));
}

// The other process shows its window above every other (a second game in front of this one),
// and the game goes on once the desktop has it.
void create_other_process_window(const std::string& class_name) {
  if (!start_other_process(other_window_option, class_name)) {
    say("window-create-other " + class_name + ": cannot start the other process");
    return;
  }
  for (DWORD waited = 0; waited < other_window_wait_ms; waited += 50) {
    OtherSearch search{class_name.c_str(), false};
    EnumWindows(find_other, reinterpret_cast<LPARAM>(&search));
    if (search.found) return;
    Sleep(50);
  }
  say("window-create-other " + class_name + ": no window");
}

void show_other_process_window(const char* class_name) {
  if (program_window(class_name, WS_EX_TOPMOST) == nullptr) ExitProcess(2);
  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  ExitProcess(0);
}

}  // namespace sim
