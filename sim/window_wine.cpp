// The stand-in's own top-level windows under Wine (sim/window_wine.h).
#include "sim/window_wine.h"

namespace sim {

HWND create_top_level_window(const TopLevelWindow& window) {
  HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = window.class_procedure;
  window_class.hInstance = instance;
  window_class.lpszClassName = window.class_name;
  // Fails harmlessly for a class registered already (an earlier window's, or another action's of
  // the same name), so the first registration decides.
  RegisterClassA(&window_class);
  return CreateWindowExA(window.extended_style, window.class_name, window.title, window.style, 0, 0, window.width,
                         window.height, nullptr, nullptr, instance, nullptr);
}

}  // namespace sim
