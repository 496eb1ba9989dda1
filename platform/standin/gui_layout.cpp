// The stand-in's display scaling: dialog units become pixels by a dialog's base units (its
// font, 6 by 13 pixels at 100 %), and a top-level window's frame (borders, caption, menu bar)
// grows with the scaling, so that a window sized in fixed pixels clips a scaled dialog as it
// does on Windows.
#include <atomic>
#include <mutex>

#include "platform/gui.h"
#include "platform/standin/stand_in_gui.h"
#include "platform/standin/window_system.h"

namespace {

namespace sw = stand_in::window_system;

constexpr u32 style_caption = 0x00C00000;
constexpr u32 style_child = 0x40000000;
constexpr u32 style_tab_stop = 0x00010000;

std::atomic<u32> scale_percent{100};

i32 scaled(i32 pixels_at_100) { return (pixels_at_100 * static_cast<i32>(scale_percent.load()) + 50) / 100; }

// MulDiv for the positive sizes of a dialog: rounded to the nearest.
i32 mul_div(i32 value, i32 numerator, i32 denominator) {
  long long product = static_cast<long long>(value) * numerator;
  return static_cast<i32>((product + (product >= 0 ? denominator / 2 : -denominator / 2)) / denominator);
}

}  // namespace

namespace stand_in::window_system {

BaseUnits dialog_base_units() { return {scaled(6), scaled(13)}; }
i32 dialog_units_across(i32 units, i32 base) { return mul_div(units, base, 4); }
i32 dialog_units_down(i32 units, i32 base) { return mul_div(units, base, 8); }

Frame frame_locked(const Window& window) {
  if ((window.style & style_child) != 0 || (window.style & style_caption) != style_caption) return {0, 0};
  i32 border = scaled(2);
  return {2 * border, 2 * border + scaled(18) + (window.menu != 0 ? scaled(20) : 0)};
}

i32 small_icon_size() { return scaled(16); }

void reset_layout() { scale_percent.store(100); }

std::uintptr_t next_tab_stop_locked(std::uintptr_t dialog, std::uintptr_t from) {
  auto found = state().windows.find(dialog);
  if (found == state().windows.end()) return 0;
  const std::vector<std::uintptr_t>& controls = found->second.children;
  std::size_t start = 0;
  for (std::size_t i = 0; i < controls.size(); ++i)
    if (controls[i] == from) start = i + 1;
  for (std::size_t step = 0; step < controls.size(); ++step) {
    std::uintptr_t candidate = controls[(start + step) % controls.size()];
    const Window& control = state().windows[candidate];
    if (control.visible && (control.style & style_tab_stop) != 0) return candidate;
  }
  return 0;
}

}  // namespace stand_in::window_system

namespace stand_in {

void set_display_scale(u32 percent) { scale_percent.store(percent); }
i32 small_icon_size() { return window_system::small_icon_size(); }

}  // namespace stand_in

namespace plat {

bool dialog_units_to_pixels(WindowHandle dialog, i32* width, i32* height) {
  std::lock_guard lock(sw::state().mutex);
  const sw::Window* found = sw::find_locked(dialog);
  if (found == nullptr || found->base_x == 0) {
    sw::set_last_error(sw::ERROR_INVALID_WINDOW_HANDLE_);
    return false;
  }
  *width = sw::dialog_units_across(*width, found->base_x);
  *height = sw::dialog_units_down(*height, found->base_y);
  return true;
}

bool window_fit_client(WindowHandle window, i32 width, i32 height) {
  std::lock_guard lock(sw::state().mutex);
  sw::Window* found = sw::find_locked(window);
  if (found == nullptr) {
    sw::set_last_error(sw::ERROR_INVALID_WINDOW_HANDLE_);
    return false;
  }
  sw::Frame frame = sw::frame_locked(*found);
  found->width = width + frame.width;
  found->height = height + frame.height;
  return true;
}

}  // namespace plat
