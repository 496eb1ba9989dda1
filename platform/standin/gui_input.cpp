// A player's input to the stand-in's windows, each delivered in the message loop of the thread
// that owns the window, as Windows delivers it: the control reacts and notifies its parent.
#include <memory>
#include <mutex>

#include "platform/gui.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/stand_in_gui.h"
#include "platform/standin/window_system.h"

namespace {

namespace sw = stand_in::window_system;
using sw::handle_of;
using sw::id_of;

sw::State& ws() { return sw::state(); }

// The low four bits of a button's style give its type. An auto check box flips its checked state
// when clicked.
constexpr u32 button_type_mask = 0x000F;
constexpr u32 auto_check_box = 0x0003;

// Puts the code in the high word and the id, cut to 16 bits, in the low word: id 0x12345 with code
// 0 gives 0x2345.
std::uintptr_t command_wparam(u32 id, u32 code) { return (std::uintptr_t{code} << 16) | (id & 0xFFFF); }

}  // namespace

namespace stand_in {

bool select_tree_item(plat::WindowHandle tree, plat::TreeItem item) {
  // The result comes from deliver, so it is true even when the item is unknown or already
  // selected; in that case no notification is sent. The parent is notified after the lock is
  // released.
  return deliver(tree, [tree, item] {
    sw::NotifyHeader header{tree, 0, static_cast<u32>(plat::TVN_SELCHANGED_)};
    plat::WindowHandle parent = nullptr;
    {
      std::lock_guard lock(ws().mutex);
      sw::Window* found = sw::find_locked(tree);
      if (found == nullptr || found->tree_selected == id_of(item)) return;
      bool known = false;
      for (const sw::TreeNode& node : found->tree) known = known || node.handle == id_of(item);
      if (!known) return;
      found->tree_selected = id_of(item);
      header.id = found->control_id;
      parent = handle_of(found->parent);
    }
    sw::send_locally(parent, plat::WM_NOTIFY_, header.id, reinterpret_cast<std::intptr_t>(&header));
  });
}

bool click(plat::WindowHandle control) {
  auto clicked = std::make_shared<bool>(false);  // outlives a delivery that timed out
  // clicked becomes true only when the control exists and is visible. An auto check box is toggled
  // before the parent gets BN_CLICKED_, so the parent reads the new state.
  bool delivered = deliver(control, [control, clicked] {
    plat::WindowHandle parent = nullptr;
    u32 id = 0;
    {
      std::lock_guard lock(ws().mutex);
      sw::Window* found = sw::find_locked(control);
      if (found == nullptr || !found->visible) return;
      if ((found->style & button_type_mask) == auto_check_box) found->checked = !found->checked;
      parent = handle_of(found->parent);
      id = found->control_id;
    }
    *clicked = true;
    sw::send_locally(parent, plat::WM_COMMAND_, command_wparam(id, plat::BN_CLICKED_),
                     reinterpret_cast<std::intptr_t>(control));
  });
  return delivered && *clicked;
}

bool choose_menu_item(plat::WindowHandle window, u32 id) {
  auto chosen = std::make_shared<bool>(false);
  bool delivered = deliver(window, [window, id, chosen] {
    // menu_bar takes ws().mutex itself, so it is called without the lock held. Only items directly
    // inside the bar's pop-ups are matched, and a grayed item sends nothing and makes the call
    // return false.
    for (const MenuView& popup : menu_bar(window))
      for (const MenuView& item : popup.items)
        if (!item.separator && item.id == id && (item.state & plat::MENU_GRAYED) == 0) *chosen = true;
    if (*chosen) sw::send_locally(window, plat::WM_COMMAND_, command_wparam(id, 0), 0);
  });
  return delivered && *chosen;
}

bool close_window(plat::WindowHandle window) {
  return deliver(window, [window] { sw::send_locally(window, plat::WM_CLOSE_, 0, 0); });
}

bool tray_double_click() {
  std::vector<plat::TrayIcon> icons = tray_icons();
  if (icons.empty() || icons.front().owner == nullptr) return false;
  plat::TrayIcon icon = icons.front();
  return deliver(icon.owner, [icon] {
    // Uses the first icon only. The four mouse messages follow the order of a double click, each
    // with the icon's id as wparam and the mouse message as lparam.
    for (u32 mouse : {plat::WM_LBUTTONDOWN_, plat::WM_LBUTTONUP_, plat::WM_LBUTTONDBLCLK_, plat::WM_LBUTTONUP_})
      sw::send_locally(icon.owner, icon.callback_message, icon.id, mouse);
  });
}

void explorer_restart() {
  clear_tray_icons();
  u32 taskbar_created = plat::register_window_message("TaskbarCreated");
  std::vector<std::uintptr_t> windows;
  {
    std::lock_guard lock(ws().mutex);
    // The list is copied so that each delivery runs without the lock held. Each delivery waits for
    // its window's thread before the next one starts.
    windows = ws().top_level;
  }
  for (std::uintptr_t id : windows) {
    plat::WindowHandle window = handle_of(id);
    if (!sw::message_passes(window, taskbar_created)) continue;  // UIPI drops it
    deliver(window, [window, taskbar_created] { sw::send_locally(window, taskbar_created, 0, 0); });
  }
}

}  // namespace stand_in
