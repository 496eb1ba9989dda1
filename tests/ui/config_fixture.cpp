/*
 * Prepares the shared state for the configuration window tests and turns the window's controls,
 * menu and debug log into lines of text that the tests can compare. SetUp resets the game space
 * and the stand_in layer and registers the module's resources under the fixture's module handle.
 * It also points the plugin's directory and debug log at the test's temporary folder, clears the
 * launcher and window flags, and puts the game out of any match. TearDown removes the tray icon,
 * detaches the log pane and tray menu, and empties the paths. The readers locate the window by its
 * class name and the dialog among its children. logged() remembers how many log lines it has
 * already returned.
 */
#include "tests/ui/config_fixture.h"

#include "commands/command_table.h"
#include "commands/config_store.h"
#include "core/game_map.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "core/text.h"
#include "core/tray_icon.h"
#include "online/ladder_switch.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/stand_in_gui.h"
#include "state/match_state.h"
#include "tests/support/fake_game.h"
#include "ui/config_dialog.h"
#include "ui/config_resources.h"
#include "ui/config_window.h"
#include "ui/resource_table.h"
#include "ui/tray_menu.h"

void ConfigTest::SetUp() {
  game_space_reset();
  stand_in::reset();
  // The resources are registered after the reset, under the same handle that is stored in
  // module_handle below.
  stand_in::add_module_resources(reinterpret_cast<plat::ModuleHandle>(module), &velkor_module_resources);
  // A function-local static runs its initialiser once per process, so the chat queue and config
  // log are set up by the first test only and reused by later ones.
  static bool locks_ready = [] {
    chat_queue_init();
    config_log_init();
    return true;
  }();
  (void)locks_ready;
  // Lines still queued by an earlier test are drained here so they do not show up in this test.
  chat_queue_drain();
  fake_game().calls.clear();
  module_handle = reinterpret_cast<plat::ModuleHandle>(module);
  game_process = plat::current_process();
  copy_text(game_directory, sizeof game_directory, (dir.path() + "/").c_str());
  copy_text(log_path, sizeof log_path, dir.file("velkor-debug.txt").c_str());
  log_enabled = 1;
  log_banner_written = false;
  patches_installed = 1;
  match = MatchState{};
  out_of_game();
  command_table_init();
  launcher_enabled = 0;
  wgtour_login_switch = 0;
  config_window_visible = 0;
  // -1 means no command row is selected; the tests see this value again after a group is selected.
  selected_row = -1;
  tray_icon_set_owner(nullptr);
  // Starts at zero so the first logged() call returns every arrow line of this test's log file.
  logged_seen_ = 0;
}

void ConfigTest::TearDown() {
  tray_icon_remove(1000);
  config_log_attach(nullptr);
  tray_menu_attach(nullptr);
  patches_installed = 0;
  log_enabled = 0;
  game_directory[0] = '\0';
  config_path[0] = '\0';
}

bool ConfigTest::start() { return config_window_start(); }

plat::WindowHandle ConfigTest::window() const { return plat::window_find(CONFIG_CLASS_NAME, nullptr); }

plat::WindowHandle ConfigTest::dialog() const {
  // Returns the first child of the configuration window whose class name matches, or nullptr when
  // no child has that class.
  for (plat::WindowHandle child : stand_in::window_children(window()))
    if (stand_in::window_view(child).class_name == "#32770") return child;
  return nullptr;
}

plat::WindowHandle ConfigTest::control(u32 id) const { return plat::dialog_item(dialog(), id); }

Lines ConfigTest::log_pane() const {
  Lines lines;
  std::string text = stand_in::window_view(control(IDC_LOG)).text;
  // Only text followed by CR LF counts as a line, so "a\r\nb\r\n" gives {"a","b"} while "a\r\nb"
  // gives {"a"}.
  for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(text.substr(at, end - at));
  return lines;
}

Lines ConfigTest::logged() {
  Lines lines;
  std::string log = dir.read("velkor-debug.txt");
  // Each '\n'-ended line of the debug log is kept only if it contains "-> ", and only the text
  // after that marker is kept: "x -> hello" becomes "hello".
  for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = log.substr(at, end - at);
    std::size_t arrow = line.find("-> ");
    if (arrow != std::string::npos) lines.push_back(line.substr(arrow + 3));
  }
  // The min keeps the start inside the vector when the log now holds fewer lines than were seen,
  // as after SetUp runs again on a new file. With 5 lines seen and 7 now present, the last 2 are
  // returned and the count becomes 7.
  Lines fresh(lines.begin() + static_cast<std::ptrdiff_t>(std::min(logged_seen_, lines.size())), lines.end());
  logged_seen_ = lines.size();
  return fresh;
}

Lines ConfigTest::tree() const {
  Lines groups;
  for (const stand_in::TreeView& group : stand_in::tree_items(control(IDC_TREE))) {
    std::string line = group.text + ":";
    // A group with rows a and b becomes "Group: a, b"; a group without rows stays "Group:".
    for (std::size_t i = 0; i < group.children.size(); ++i) line += (i == 0 ? " " : ", ") + group.children[i].text;
    groups.push_back(line);
  }
  return groups;
}

Lines ConfigTest::menu() const {
  Lines items;
  // All popups of the menu bar are flattened into one list in order; a separator reads "-", and "
  // grayed" comes before " checked" when both states are set.
  for (const stand_in::MenuView& popup : stand_in::menu_bar(window())) {
    for (const stand_in::MenuView& item : popup.items) {
      std::string words = item.separator ? "-" : item.text;
      if ((item.state & plat::MENU_GRAYED) != 0) words += " grayed";
      if ((item.state & plat::MENU_CHECKED) != 0) words += " checked";
      items.push_back(words);
    }
  }
  return items;
}

bool ConfigTest::shown(u32 control_id) const { return stand_in::window_view(control(control_id)).visible; }

void ConfigTest::in_game() {
  game::game_state.set(3);
  match.is_live_game = 1;
}

void ConfigTest::in_lobby() {
  // Lobby and out-of-game both leave game_state at 0; they differ only in lobby_gate_b, which
  // out_of_game clears again.
  game::game_state.set(0);
  game::lobby_gate_a.set(0);
  game::lobby_gate_b.set(1);
}

void ConfigTest::out_of_game() {
  game::game_state.set(0);
  game::lobby_gate_b.set(0);
  match.is_live_game = 0;
}
