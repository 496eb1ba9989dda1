// The stand-in's display and the integrity of its programs: monitors side by side, each with a
// work area above its taskbar, where MonitorFromWindow finds the one nearest to a window; and
// UIPI, under which an elevated process takes a registered message from Explorer (which runs
// without elevation) only in a window that allowed it.
#include <atomic>
#include <mutex>
#include <vector>

#include "platform/gui.h"
#include "platform/standin/stand_in_gui.h"
#include "platform/standin/window_system.h"

namespace {

namespace sw = stand_in::window_system;

constexpr i32 taskbar_height = 40;
constexpr stand_in::MonitorView primary{0, 0, 1024, 768, 0, 0, 1024, 768 - taskbar_height};

std::vector<stand_in::MonitorView> monitor_list{primary};  // guarded by the windows' lock
std::atomic<bool> process_elevated{false};

long long overlap(i32 a_low, i32 a_high, i32 b_low, i32 b_high) {
  i32 low = a_low > b_low ? a_low : b_low;
  i32 high = a_high < b_high ? a_high : b_high;
  return high > low ? high - low : 0;
}

// How far a point lies outside the monitor (0 inside), squared.
long long distance_squared(const stand_in::MonitorView& m, i32 x, i32 y) {
  long long dx = x < m.left ? m.left - x : x >= m.right ? x - m.right + 1 : 0;
  long long dy = y < m.top ? m.top - y : y >= m.bottom ? y - m.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

// MONITOR_DEFAULTTONEAREST: the monitor with the largest part of the window, else the one
// nearest to its centre.
const stand_in::MonitorView& nearest_locked(const sw::Window& w) {
  const stand_in::MonitorView* best = &monitor_list.front();
  long long best_area = 0;
  for (const stand_in::MonitorView& m : monitor_list) {
    long long area = overlap(w.x, w.x + w.width, m.left, m.right) * overlap(w.y, w.y + w.height, m.top, m.bottom);
    if (area > best_area) {
      best = &m;
      best_area = area;
    }
  }
  if (best_area > 0) return *best;
  i32 cx = w.x + w.width / 2, cy = w.y + w.height / 2;
  for (const stand_in::MonitorView& m : monitor_list)
    if (distance_squared(m, cx, cy) < distance_squared(*best, cx, cy)) best = &m;
  return *best;
}

}  // namespace

namespace stand_in::window_system {

void reset_monitors() {
  {
    std::lock_guard lock(state().mutex);
    monitor_list.assign(1, primary);
  }
  process_elevated.store(false);
}

bool message_passes(plat::WindowHandle window, u32 message) {
  if (!process_elevated.load()) return true;
  std::lock_guard lock(state().mutex);
  const Window* found = find_locked(window);
  if (found == nullptr) return false;
  for (u32 allowed : found->allowed_messages)
    if (allowed == message) return true;
  return false;
}

}  // namespace stand_in::window_system

namespace stand_in {

void add_monitor(i32 left, i32 top, i32 width, i32 height) {
  std::lock_guard lock(sw::state().mutex);
  monitor_list.push_back({left, top, left + width, top + height, left, top, left + width, top + height - taskbar_height});
}

std::vector<MonitorView> monitors() {
  std::lock_guard lock(sw::state().mutex);
  return monitor_list;
}

void set_elevated(bool elevated) { process_elevated.store(elevated); }

}  // namespace stand_in

namespace plat {

bool window_center_on_monitor(WindowHandle window, WindowHandle beside) {
  std::lock_guard lock(sw::state().mutex);
  sw::Window* found = sw::find_locked(window);
  const sw::Window* other = beside != nullptr ? sw::find_locked(beside) : nullptr;
  if (found == nullptr || (beside != nullptr && other == nullptr)) {
    sw::set_last_error(sw::ERROR_INVALID_WINDOW_HANDLE_);
    return false;
  }
  const stand_in::MonitorView& m = other != nullptr ? nearest_locked(*other) : monitor_list.front();
  i32 x = m.work_left + (m.work_right - m.work_left - found->width) / 2;
  i32 y = m.work_top + (m.work_bottom - m.work_top - found->height) / 2;
  found->x = x > m.work_left ? x : m.work_left;
  found->y = y > m.work_top ? y : m.work_top;
  return true;
}

bool window_allow_message(WindowHandle window, u32 message) {
  std::lock_guard lock(sw::state().mutex);
  sw::Window* found = sw::find_locked(window);
  if (found == nullptr) {
    sw::set_last_error(sw::ERROR_INVALID_WINDOW_HANDLE_);
    return false;
  }
  found->allowed_messages.push_back(message);
  return true;
}

}  // namespace plat
