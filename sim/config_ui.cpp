#include "sim/config_ui.h"

#include <memory>
#include <vector>

#include "platform/gui.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/stand_in_gui.h"
#include "sim/world.h"
#include "ui/config_resources.h"

namespace sim {

namespace {

constexpr u32 wait_for_window_ms = 10000;

// The plugin's window once its thread has set it up and runs its message loop, or null
// (said) when there is none after a while or its thread does not answer.
plat::WindowHandle window() {
  plat::WindowHandle found = nullptr;
  // Each pass looks once and waits 10 ms while taking messages, so the last look comes at waited =
  // 10000, about 10 s and 1001 looks after the first.
  for (u32 waited = 0; found == nullptr; waited += 10) {
    found = plat::window_find(CONFIG_CLASS_NAME, nullptr);
    if (found != nullptr) break;
    if (waited >= wait_for_window_ms) {
      say("config no window");
      return nullptr;
    }
    stand_in::wait_taking_messages(10);
  }
  // An empty step returns true only once the window's thread has taken it, which shows its message
  // loop is running.
  if (!stand_in::deliver(found, [] {})) {
    say("config not answering");
    return nullptr;
  }
  return found;
}

plat::WindowHandle dialog_of(plat::WindowHandle main) {
  // "#32770" is the dialog class; the first child of that class is taken as the dialog holding the
  // controls.
  for (plat::WindowHandle child : stand_in::window_children(main))
    if (stand_in::window_view(child).class_name == "#32770") return child;
  return nullptr;
}

plat::WindowHandle control(plat::WindowHandle main, u32 id) {
  plat::WindowHandle dialog = dialog_of(main);
  return dialog != nullptr ? plat::dialog_item(dialog, id) : nullptr;
}

// Runs the step on the window's thread; says so when there is no window or it does not answer.
template <typename F>
void with_window(F step) {
  plat::WindowHandle main = window();
  if (main == nullptr) return;
  // main and step are captured by value into the delivered step; a false return is reported as in
  // window().
  if (!stand_in::deliver(main, [main, step] { step(main); })) say("config not answering");
}

std::string control_label(const stand_in::WindowView& view) {
  // A control without text is named by class and id, e.g. class "Button" with id 7 gives "Button
  // 7".
  return !view.text.empty() ? view.text : view.class_name + " " + std::to_string(view.control_id);
}

std::string menu_item_words(const stand_in::MenuView& item) {
  if (item.separator) return "-";
  std::string words = item.text;
  if ((item.state & plat::MENU_GRAYED) != 0) words += " (grayed)";
  if ((item.state & plat::MENU_CHECKED) != 0) words += " (checked)";
  return words;
}

void print_window(plat::WindowHandle main) {
  say(std::string("config window ") + (stand_in::window_view(main).visible ? "shown" : "hidden"));
  plat::WindowHandle tree = control(main, IDC_TREE);
  for (const stand_in::TreeView& group : stand_in::tree_items(tree)) {
    std::string line = "config tree " + group.text + ":";
    // The first child follows a space, later ones a comma: group "A" with "x" and "y" gives
    // "config tree A: x, y".
    for (std::size_t i = 0; i < group.children.size(); ++i) line += (i == 0 ? " " : ", ") + group.children[i].text;
    say(line);
  }
  // The buffer starts empty, so an empty read prints "none".
  char selected[256] = "";
  plat::tree_item_text(tree, stand_in::tree_selected(tree), selected, sizeof selected);
  say("config selected " + (selected[0] != '\0' ? visible(selected) : std::string("none")));
  std::string help = stand_in::window_view(control(main, IDC_HELP_TEXT)).text;
  say("config help" + (help.empty() ? "" : " " + visible(help)));
  for (plat::WindowHandle child : stand_in::window_children(dialog_of(main))) {
    stand_in::WindowView view = stand_in::window_view(child);
    // The tree and help text are printed above and the log by show_config_log, so they are left
    // out here.
    if (view.control_id == IDC_TREE || view.control_id == IDC_HELP_TEXT || view.control_id == IDC_LOG) continue;
    std::string line = "config control " + control_label(view) + ": " + (view.visible ? "shown" : "hidden");
    if (view.checked) line += ", checked";
    say(line);
  }
  for (const stand_in::MenuView& popup : stand_in::menu_bar(main)) {
    std::string line = "config menu " + popup.text + ":";
    for (std::size_t i = 0; i < popup.items.size(); ++i) line += (i == 0 ? " " : ", ") + menu_item_words(popup.items[i]);
    say(line);
  }
}

std::string menu_item_text(plat::WindowHandle main, u32 id) {
  for (const stand_in::MenuView& popup : stand_in::menu_bar(main))
    for (const stand_in::MenuView& item : popup.items)
      if (!item.separator && item.id == id) return menu_item_words(item);
  return "";
}

}  // namespace

void config_select(const std::string& name) {
  plat::WindowHandle main = window();
  if (main == nullptr) return;
  plat::WindowHandle tree = control(main, IDC_TREE);
  plat::TreeItem item = stand_in::tree_find(tree, name);
  if (item == nullptr) return say("config no item " + visible(name));
  if (!stand_in::select_tree_item(tree, item)) say("config not answering");
}

void config_click(const std::string& which) {
  plat::WindowHandle main = window();
  if (main == nullptr) return;
  // Any word other than "run" picks the on/off control.
  plat::WindowHandle button = control(main, which == "run" ? IDC_RUN : IDC_ONOFF);
  // A hidden button is refused, as a player could not click it.
  if (!stand_in::window_view(button).visible)
    return say("config cannot click " + control_label(stand_in::window_view(button)) + ": hidden");
  if (!stand_in::click(button)) say("config not answering");
}

void config_menu(u32 id) {
  plat::WindowHandle main = window();
  if (main == nullptr) return;
  std::string item = menu_item_text(main, id);
  // An empty string means no non-separator item has this id.
  if (item.empty()) return say("config no menu item " + std::to_string(id));
  // menu_item_words appends "(grayed)" to disabled items, so its presence refuses the command.
  if (item.find("(grayed)") != std::string::npos) return say("config cannot choose " + item);
  if (!stand_in::choose_menu_item(main, id)) say("config not answering");
}

void config_tray_double_click() {
  if (window() != nullptr && !stand_in::tray_double_click()) say("config no tray icon owner");
}

void config_close() {
  plat::WindowHandle main = window();
  if (main == nullptr) return;
  if (!stand_in::close_window(main)) say("config not answering");
}

void show_config() { with_window(print_window); }

void show_config_log() {
  with_window([](plat::WindowHandle main) {
    std::string text = stand_in::window_view(control(main, IDC_LOG)).text;
    // Only lines ending in "\r\n" are printed: "a\r\nb" says "a" and leaves "b" out.
    for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
      say("config log " + visible(text.substr(at, end - at)));
  });
}

}  // namespace sim
