// The stand-in's menus: menu bars built from a module's menu resource, item states by command,
// and what a player sees of them.
#include <mutex>
#include <vector>

#include "platform/gui.h"
#include "platform/standin/stand_in_gui.h"
#include "platform/standin/window_system.h"

namespace {

namespace sw = stand_in::window_system;
using sw::handle_of;
using sw::id_of;

sw::State& ws() { return sw::state(); }

// Searches the module's menus in table order, and the first menu with a matching id wins.
const stand_in::MenuTemplate* find_menu(plat::ModuleHandle module, u32 id) {
  const stand_in::ModuleResources* found = sw::resources_of(module);
  if (found == nullptr) return nullptr;
  for (u32 i = 0; i < found->menu_count; ++i)
    if (found->menus[i].id == id) return &found->menus[i];
  return nullptr;
}

// The item with a command id in a menu or its pop-ups, or null; the lock must be held.
sw::MenuItem* find_item_locked(std::uintptr_t menu, u32 id) {
  auto found = ws().menus.find(menu);
  if (found == ws().menus.end()) return nullptr;
  for (sw::MenuItem& item : found->second.items) {
    if (item.submenu != 0) {
      // The search is depth-first in item order. An entry that opens a pop-up is never returned
      // itself, only items inside it.
      if (sw::MenuItem* inner = find_item_locked(item.submenu, id)) return inner;
    } else if (!item.separator && item.id == id) {
      return &item;
    }
  }
  return nullptr;
}

std::vector<stand_in::MenuView> view_locked(std::uintptr_t menu) {
  std::vector<stand_in::MenuView> views;
  auto found = ws().menus.find(menu);
  // An unknown menu gives an empty list. Pop-ups are viewed recursively, so each MenuView carries
  // its own items.
  if (found == ws().menus.end()) return views;
  for (const sw::MenuItem& item : found->second.items)
    views.push_back({item.text, item.id, item.state, item.separator, view_locked(item.submenu)});
  return views;
}

// Changes an item under the lock with the errors of the menu functions.
template <typename F>
bool with_item(plat::MenuHandle menu, u32 id, F change) {
  std::lock_guard lock(ws().mutex);
  // An unknown menu and an unknown item set different errors. change runs with the lock held.
  if (ws().menus.find(id_of(menu)) == ws().menus.end()) {
    sw::set_last_error(sw::ERROR_INVALID_MENU_HANDLE_);
    return false;
  }
  sw::MenuItem* item = find_item_locked(id_of(menu), id);
  if (item == nullptr) {
    sw::set_last_error(sw::ERROR_MENU_ITEM_NOT_FOUND_);
    return false;
  }
  change(*item);
  return true;
}

}  // namespace

namespace stand_in::window_system {

std::uintptr_t load_menu_locked(plat::ModuleHandle module, u32 menu_id) {
  const stand_in::MenuTemplate* menu = find_menu(module, menu_id);
  if (menu == nullptr) return 0;
  std::uintptr_t bar = next_handle_locked();
  // The bare subscript inserts an empty menu, so the bar exists even when no entries follow.
  ws().menus[bar];
  std::uintptr_t popup = 0;
  for (u32 i = 0; i < menu->entry_count; ++i) {
    const stand_in::MenuTemplateEntry& entry = menu->entries[i];
    // A popup entry always goes on the bar, even inside another pop-up, so pop-ups do not nest.
    // Entries before a popup or after end_popup go straight onto the bar. For example, popup, item
    // 1, separator, end_popup, item 2 gives a bar holding [pop-up: 1, separator] and then 2.
    std::uintptr_t into = popup != 0 ? popup : bar;
    switch (entry.kind) {
      case stand_in::MenuEntry::popup:
        popup = next_handle_locked();
        ws().menus[popup];
        ws().menus[bar].items.push_back({entry.text, 0, 0, false, popup});
        break;
      case stand_in::MenuEntry::item: ws().menus[into].items.push_back({entry.text, entry.id, entry.state, false, 0}); break;
      case stand_in::MenuEntry::separator: ws().menus[into].items.push_back({"", 0, 0, true, 0}); break;
      case stand_in::MenuEntry::end_popup: popup = 0; break;
    }
  }
  return bar;
}

}  // namespace stand_in::window_system

namespace stand_in {

std::vector<MenuView> menu_bar(plat::WindowHandle window) {
  std::lock_guard lock(ws().mutex);
  const sw::Window* found = sw::find_locked(window);
  return found != nullptr ? view_locked(found->menu) : std::vector<MenuView>{};
}

// Counts the calls to menu_bar_redraw for this window; an unknown window gives 0.
u32 menu_bar_redraw_count(plat::WindowHandle window) {
  std::lock_guard lock(ws().mutex);
  const sw::Window* found = sw::find_locked(window);
  return found != nullptr ? found->menu_bar_redraws : 0;
}

void menu_remove_item(plat::WindowHandle window, u32 id) {
  std::lock_guard lock(ws().mutex);
  const sw::Window* found = sw::find_locked(window);
  if (found == nullptr) return;
  // Walks the bar and every pop-up with an explicit stack. Every matching item is removed, not
  // just the first. Pop-up entries and separators are kept, even if a pop-up becomes empty.
  std::vector<std::uintptr_t> menus{found->menu};
  while (!menus.empty()) {
    auto menu = ws().menus.find(menus.back());
    menus.pop_back();
    if (menu == ws().menus.end()) continue;
    auto& items = menu->second.items;
    for (auto it = items.begin(); it != items.end();) {
      if (it->submenu != 0) menus.push_back(it->submenu);
      if (it->submenu == 0 && !it->separator && it->id == id)
        it = items.erase(it);
      else
        ++it;
    }
  }
}

}  // namespace stand_in

namespace plat {

MenuHandle window_menu(WindowHandle window) {
  std::lock_guard lock(ws().mutex);
  const sw::Window* found = sw::find_locked(window);
  return found != nullptr ? handle_of(found->menu) : nullptr;
}

bool menu_item_set_state(MenuHandle menu, u32 id, u32 state) {
  // Replaces the whole state, including the checked bit.
  return with_item(menu, id, [state](sw::MenuItem& item) { item.state = state; });
}

bool menu_item_check(MenuHandle menu, u32 id, bool checked) {
  return with_item(menu, id, [checked](sw::MenuItem& item) {
    // Changes only the MENU_CHECKED bit and keeps the rest of the state.
    item.state = checked ? item.state | MENU_CHECKED : item.state & ~u32{MENU_CHECKED};
  });
}

bool menu_bar_redraw(WindowHandle window) {
  std::lock_guard lock(ws().mutex);
  sw::Window* found = sw::find_locked(window);
  if (found == nullptr) {
    sw::set_last_error(sw::ERROR_INVALID_WINDOW_HANDLE_);
    return false;
  }
  // Only counts the call; menu_bar_redraw_count reads the count back.
  ++found->menu_bar_redraws;
  return true;
}

}  // namespace plat
