// The plugin's configuration window as a player uses it, on Wine: the real window of the
// plugin's class among this process's windows, read and driven with the messages Windows uses
// (the tree view's TVM_*, the controls' texts and BM_* states, the menu bar), each sent to the
// window's thread and waited for, so that what the plugin prints follows the action.
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "sim/config_ui.h"
#include "sim/host.h"
#include "sim/shell_tray_wine.h"
#include "sim/world.h"
#include "ui/config_resources.h"

namespace sim {

namespace {

constexpr DWORD wait_for_window_ms = 10000;
constexpr UINT answer_ms = 20000;  // the window's thread handles a player's action within it

// Sends a message to a window of the plugin's thread and waits until it was handled; false when
// the thread did not take it in time.
bool send(HWND window, UINT message, WPARAM wparam, LPARAM lparam, LRESULT* result = nullptr) {
  DWORD_PTR answer = 0;
  if (SendMessageTimeoutA(window, message, wparam, lparam, SMTO_NORMAL, answer_ms, &answer) == 0) return false;
  if (result != nullptr) *result = static_cast<LRESULT>(answer);
  return true;
}

// The plugin's window once its thread has set it up and takes its messages, or null (said) when
// there is none after a while or its thread does not answer.
HWND window() {
  HWND found = nullptr;
  for (DWORD waited = 0;; waited += 10) {
    found = static_cast<HWND>(plat::window_find_own(CONFIG_CLASS_NAME));
    if (found != nullptr) break;
    if (waited >= wait_for_window_ms) {
      say("config no window");
      return nullptr;
    }
    host::wait_taking_messages(10);
  }
  if (!send(found, WM_NULL, 0, 0)) {
    say("config not answering");
    return nullptr;
  }
  return found;
}

HWND dialog_of(HWND main) { return FindWindowExA(main, nullptr, "#32770", nullptr); }

HWND control(HWND main, int id) {
  HWND dialog = dialog_of(main);
  return dialog != nullptr ? GetDlgItem(dialog, id) : nullptr;
}

std::string text_of(HWND window) {
  int length = GetWindowTextLengthA(window);
  if (length <= 0) return "";
  std::vector<char> text(static_cast<std::size_t>(length) + 1);
  int copied = GetWindowTextA(window, text.data(), length + 1);
  return std::string(text.data(), copied > 0 ? static_cast<std::size_t>(copied) : 0);
}

// A control's own visibility: the window's style, not whether its parents are shown (the
// window is often hidden while the player is not looking at it).
bool shown(HWND window) { return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0; }

std::string control_label(HWND control) {
  std::string text = text_of(control);
  if (!text.empty()) return text;
  char class_name[64] = {};
  GetClassNameA(control, class_name, sizeof class_name);
  return std::string(class_name) + " " + std::to_string(GetDlgCtrlID(control));
}

// ---- the tree ----
HTREEITEM tree_next(HWND tree, UINT relation, HTREEITEM item) {
  LRESULT next = 0;
  if (!send(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item), &next)) return nullptr;
  return reinterpret_cast<HTREEITEM>(next);
}

std::string tree_text(HWND tree, HTREEITEM item) {
  char text[256] = {};
  TVITEMA data{};
  data.mask = TVIF_TEXT;
  data.hItem = item;
  data.pszText = text;
  data.cchTextMax = sizeof text;
  LRESULT read = 0;
  if (item == nullptr || !send(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data), &read) || read == 0) return "";
  text[sizeof text - 1] = '\0';
  return data.pszText != nullptr ? std::string(data.pszText) : std::string();
}

struct TreeGroup {
  HTREEITEM item;
  std::vector<HTREEITEM> children;
};

std::vector<TreeGroup> tree_groups(HWND tree) {
  std::vector<TreeGroup> groups;
  for (HTREEITEM group = tree_next(tree, TVGN_ROOT, nullptr); group != nullptr; group = tree_next(tree, TVGN_NEXT, group)) {
    groups.push_back({group, {}});
    for (HTREEITEM child = tree_next(tree, TVGN_CHILD, group); child != nullptr; child = tree_next(tree, TVGN_NEXT, child))
      groups.back().children.push_back(child);
  }
  return groups;
}

HTREEITEM tree_find(HWND tree, const std::string& name) {
  for (const TreeGroup& group : tree_groups(tree)) {
    if (tree_text(tree, group.item) == name) return group.item;
    for (HTREEITEM child : group.children)
      if (tree_text(tree, child) == name) return child;
  }
  return nullptr;
}

// ---- the menu bar ----
struct MenuItem {
  UINT id = 0;
  bool separator = false;
  std::string text;
  UINT state = 0;
};

MenuItem menu_item(HMENU menu, UINT position) {
  MenuItem item;
  char text[256] = {};
  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
  info.dwTypeData = text;
  info.cch = sizeof text - 1;
  if (!GetMenuItemInfoA(menu, position, TRUE, &info)) return item;
  item.id = info.wID;
  item.separator = (info.fType & MFT_SEPARATOR) != 0;
  item.text = text;
  item.state = info.fState;
  return item;
}

std::string menu_item_words(const MenuItem& item) {
  if (item.separator) return "-";
  std::string words = item.text;
  if ((item.state & MFS_GRAYED) != 0) words += " (grayed)";
  if ((item.state & MFS_CHECKED) != 0) words += " (checked)";
  return words;
}

struct MenuPopup {
  std::string text;
  std::vector<MenuItem> items;
};

std::vector<MenuPopup> menu_bar(HWND main) {
  std::vector<MenuPopup> popups;
  HMENU bar = GetMenu(main);
  int count = bar != nullptr ? GetMenuItemCount(bar) : 0;
  for (int i = 0; i < count; ++i) {
    MenuPopup popup{menu_item(bar, static_cast<UINT>(i)).text, {}};
    HMENU items = GetSubMenu(bar, i);
    int item_count = items != nullptr ? GetMenuItemCount(items) : 0;
    for (int j = 0; j < item_count; ++j) popup.items.push_back(menu_item(items, static_cast<UINT>(j)));
    popups.push_back(popup);
  }
  return popups;
}

// The item's words, or empty when the menu bar has no such command.
std::string menu_item_text(HWND main, UINT id) {
  for (const MenuPopup& popup : menu_bar(main))
    for (const MenuItem& item : popup.items)
      if (!item.separator && item.id == id) return menu_item_words(item);
  return "";
}

void print_window(HWND main) {
  say(std::string("config window ") + (shown(main) ? "shown" : "hidden"));
  HWND tree = control(main, IDC_TREE);
  for (const TreeGroup& group : tree_groups(tree)) {
    std::string line = "config tree " + tree_text(tree, group.item) + ":";
    for (std::size_t i = 0; i < group.children.size(); ++i)
      line += (i == 0 ? " " : ", ") + tree_text(tree, group.children[i]);
    say(line);
  }
  std::string selected = tree_text(tree, tree_next(tree, TVGN_CARET, nullptr));
  say("config selected " + (!selected.empty() ? visible(selected) : std::string("none")));
  std::string help = text_of(control(main, IDC_HELP_TEXT));
  say("config help" + (help.empty() ? "" : " " + visible(help)));
  HWND dialog = dialog_of(main);
  for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    int id = GetDlgCtrlID(child);
    if (id == IDC_TREE || id == IDC_HELP_TEXT || id == IDC_LOG) continue;
    std::string line = "config control " + control_label(child) + ": " + (shown(child) ? "shown" : "hidden");
    LRESULT check = 0;
    if (send(child, BM_GETCHECK, 0, 0, &check) && check == BST_CHECKED) line += ", checked";
    say(line);
  }
  for (const MenuPopup& popup : menu_bar(main)) {
    std::string line = "config menu " + popup.text + ":";
    for (std::size_t i = 0; i < popup.items.size(); ++i) line += (i == 0 ? " " : ", ") + menu_item_words(popup.items[i]);
    say(line);
  }
}

}  // namespace

void config_select(const std::string& name) {
  HWND main = window();
  if (main == nullptr) return;
  HWND tree = control(main, IDC_TREE);
  HTREEITEM item = tree_find(tree, name);
  if (item == nullptr) return say("config no item " + visible(name));
  // The tree selects the item and tells the dialog (TVN_SELCHANGED), as after a click on it.
  if (!send(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item))) say("config not answering");
}

void config_click(const std::string& which) {
  HWND main = window();
  if (main == nullptr) return;
  HWND button = control(main, which == "run" ? IDC_RUN : IDC_ONOFF);
  if (!shown(button)) return say("config cannot click " + control_label(button) + ": hidden");
  // BM_CLICK: the button is pressed and let go as under the mouse; it switches its box and
  // tells the dialog (WM_COMMAND, BN_CLICKED).
  if (!send(button, BM_CLICK, 0, 0)) say("config not answering");
}

void config_menu(u32 id) {
  HWND main = window();
  if (main == nullptr) return;
  std::string item = menu_item_text(main, id);
  if (item.empty()) return say("config no menu item " + std::to_string(id));
  if (item.find("(grayed)") != std::string::npos) return say("config cannot choose " + item);
  // The process's priority class as the system keeps it: the plugin's priority items set it.
  DWORD priority = GetPriorityClass(GetCurrentProcess());
  // A chosen menu item reaches the window as WM_COMMAND with the item's id and no control.
  if (!send(main, WM_COMMAND, MAKEWPARAM(id, 0), 0)) return say("config not answering");
  DWORD now = GetPriorityClass(GetCurrentProcess());
  if (now != priority) say("priority " + priority_name(now));
}

// The shell tells the icon's owner of a double-click with the icon's callback message: the
// icon's id and, one message each, the button going down, up, the double-click and up again.
void config_tray_double_click() {
  if (window() == nullptr) return;
  TrayIconEntry icon;
  if (!shell_tray_first_icon(&icon) || icon.owner == nullptr || !IsWindow(icon.owner))
    return say("config no tray icon owner");
  for (UINT mouse : {WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP})
    if (!send(icon.owner, icon.callback_message, icon.id, static_cast<LPARAM>(mouse))) return say("config not answering");
}

// The close box: the window's system command SC_CLOSE, which the default procedure turns into
// WM_CLOSE.
void config_close() {
  HWND main = window();
  if (main == nullptr) return;
  if (!send(main, WM_SYSCOMMAND, SC_CLOSE, 0)) say("config not answering");
}

void show_config() {
  HWND main = window();
  if (main != nullptr) print_window(main);
}

void show_config_log() {
  HWND main = window();
  if (main == nullptr) return;
  std::string text = text_of(control(main, IDC_LOG));
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    say("config log " + visible(text.substr(at, end - at)));
}

}  // namespace sim
