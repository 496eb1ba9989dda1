/*
 * Runs the configuration window's menu items and keeps their marks in step with the ladder's
 * switches and the game's priority class. The menu window, stored by tray_menu_attach, is shared
 * state; until it is set, the mark-changing functions return without effect. priority_choose still
 * sets the priority in that case.
 */
#include "ui/tray_menu.h"

#include <atomic>

#include "core/plugin_state.h"
#include "core/print.h"
#include "online/ladder_switch.h"
#include "platform/gui.h"
#include "ui/config_resources.h"

namespace {

// Atomic because the menu marks may be changed from any thread while the window's thread attaches
// it.
std::atomic<plat::WindowHandle> menu_window{nullptr};

struct PriorityItem {
  u32 id;
  u32 priority_class;
};
// Each Priority item's id paired with its class. priority_choose scans it twice, once to set the
// class and once to move the check mark.
constexpr PriorityItem priority_items[] = {
    {IDM_PRIORITY_LOWEST, plat::IDLE_PRIORITY_CLASS_},
    {IDM_PRIORITY_LOW, plat::BELOW_NORMAL_PRIORITY_CLASS_},
    {IDM_PRIORITY_NORMAL, plat::NORMAL_PRIORITY_CLASS_},
    {IDM_PRIORITY_HIGH, plat::ABOVE_NORMAL_PRIORITY_CLASS_},
    {IDM_PRIORITY_HIGHEST, plat::HIGH_PRIORITY_CLASS_},
};

}  // namespace

void launcher_items_gray(bool enabled) {
  plat::WindowHandle window = menu_window.load();
  if (window == nullptr) return;
  plat::MenuHandle menu = plat::window_menu(window);
  // When enabled, the Enable item is grayed, since choosing it would repeat the current state.
  if (!plat::menu_item_set_state(menu, IDM_ENABLE_LAUNCHER, enabled ? plat::MENU_GRAYED : plat::MENU_ENABLED))
    chat_print(PRINT_ERROR, "Graying failed with %d", static_cast<int>(plat::last_error()));
  if (!plat::menu_item_set_state(menu, IDM_DISABLE_LAUNCHER, enabled ? plat::MENU_ENABLED : plat::MENU_GRAYED))
    chat_print(PRINT_ERROR, "Graying failed with %d", static_cast<int>(plat::last_error()));
  plat::menu_bar_redraw(window);
}

void tray_menu_attach(plat::WindowHandle window) { menu_window.store(window); }

void wgtour_login_menu_refresh() {
  plat::WindowHandle window = menu_window.load();
  if (window == nullptr) return;
  // Only a positive switch value shows the check; zero or negative clears it.
  u32 state = wgtour_login_switch > 0 ? plat::MENU_CHECKED : plat::MENU_UNCHECKED;
  if (!plat::menu_item_set_state(plat::window_menu(window), IDM_LOG_TO_WGTOUR, state))
    chat_print(PRINT_ERROR, "Toggling WGT state failed with %d", static_cast<int>(plat::last_error()));
  plat::menu_bar_redraw(window);
}

void priority_choose(u32 item_id) {
  for (const PriorityItem& item : priority_items)
    if (item.id == item_id) plat::process_priority_set(game_process, item.priority_class);
  plat::WindowHandle window = menu_window.load();
  if (window == nullptr) return;
  plat::MenuHandle menu = plat::window_menu(window);
  // An id not in the table sets no priority but clears every check mark.
  for (const PriorityItem& item : priority_items) plat::menu_item_check(menu, item.id, item.id == item_id);
}

bool tray_menu_command(u32 item_id) {
  switch (item_id) {
    case IDM_ENABLE_LAUNCHER: launcher_enable(); return true;
    case IDM_DISABLE_LAUNCHER: launcher_disable(); return true;
    case IDM_LOG_TO_WGTOUR: wgtour_login_toggle(); return true;
    case IDM_PRIORITY_LOWEST:
    case IDM_PRIORITY_LOW:
    case IDM_PRIORITY_NORMAL:
    case IDM_PRIORITY_HIGH:
    case IDM_PRIORITY_HIGHEST: priority_choose(item_id); return true;
    // False lets the window handle identifiers that are not the menu's.
    default: return false;
  }
}
