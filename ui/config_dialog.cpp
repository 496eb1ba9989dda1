/*
 * Shows the command table in a dialog, with the groups and their rows in a tree. Selecting an item
 * passes its text to config_dialog_show_row, which finds the row by name and shows its help and
 * its Run button or ON/OFF box. It keeps the row's index in selected_row, and run_selected uses
 * that index to call the row's handler on a click.
 */
#include "ui/config_dialog.h"

#include <cstring>

#include "commands/command_table.h"
#include "core/plugin_state.h"
#include "ui/config_resources.h"

// Index into command_table, written by config_dialog_show_row and read by run_selected; -1 makes
// clicks do nothing.
i32 selected_row = -1;

namespace {

// The groups of the tree, in group order (GROUP_GAME_OPTIONS to GROUP_WGTOUR).
constexpr const char* group_names[] = {"Game Options", "Replay", "Anti-Cheat", "Programs control", "WGTour"};
constexpr std::size_t group_count = sizeof group_names / sizeof group_names[0];
constexpr u32 item_text_size = 256;  // at most 255 characters of an item's text

void fill_tree(plat::WindowHandle tree) {
  plat::TreeItem groups[group_count];
  // Groups go in first so that each row can be put under its group's item; rows whose group is
  // outside 0 to 4 are not listed.
  for (std::size_t g = 0; g < group_count; ++g) groups[g] = plat::tree_insert(tree, nullptr, group_names[g]);
  for (const CommandEntry& row : command_table)
    if (row.group >= 0 && static_cast<std::size_t>(row.group) < group_count)
      plat::tree_insert(tree, groups[row.group], row.name);
}

void selection_changed(plat::WindowHandle dialog) {
  plat::WindowHandle tree = plat::dialog_item(dialog, IDC_TREE);
  char name[item_text_size];
  // A group's text is looked up too, and it shows nothing unless a row has that name.
  if (!plat::tree_item_text(tree, plat::tree_selection(tree), name, sizeof name)) name[0] = '\0';
  config_dialog_show_row(dialog, name);
}

void run_selected(CommandValue value, u32 no_argument) {
  if (selected_row < 0 || selected_row >= static_cast<i32>(COMMAND_COUNT)) return;
  const CommandEntry& row = command_table[selected_row];
  if (row.handler != nullptr) row.handler(value, no_argument, static_cast<u32>(selected_row));
}

}  // namespace

plat::WindowHandle config_dialog_create(plat::WindowHandle parent) {
  plat::WindowHandle dialog = plat::dialog_create(module_handle, IDD_CONFIG, parent, config_dialog_proc);
  if (dialog != nullptr) fill_tree(plat::dialog_item(dialog, IDC_TREE));
  return dialog;
}

void config_dialog_show_row(plat::WindowHandle dialog, const char* name) {
  plat::window_show(plat::dialog_item(dialog, IDC_RUN), plat::SW_HIDE_);
  plat::window_show(plat::dialog_item(dialog, IDC_ONOFF), plat::SW_HIDE_);
  plat::window_show(plat::dialog_item(dialog, IDC_ARGUMENT), plat::SW_HIDE_);
  // Every control is hidden and the selection cleared first, so a name that matches no row leaves
  // only the old help text.
  selected_row = -1;
  for (u32 index = 0; index < COMMAND_COUNT; ++index) {
    const CommandEntry& row = command_table[index];
    if (std::strcmp(row.name, name) != 0) continue;
    selected_row = static_cast<i32>(index);
    plat::dialog_item_set_text(dialog, IDC_HELP_TEXT, row.help);
    if (row.arg_type == ARG_NONE) {
      plat::window_show(plat::dialog_item(dialog, IDC_RUN), plat::SW_SHOW_);
    } else if (row.arg_type == ARG_BOOL && row.setting != nullptr) {
      plat::button_check(dialog, IDC_ONOFF, *row.setting != 0);
      plat::window_show(plat::dialog_item(dialog, IDC_ONOFF), plat::SW_SHOW_);
    }
    return;
  }
}

std::intptr_t PLAT_CALLBACK config_dialog_proc(plat::WindowHandle dialog, u32 message, std::uintptr_t wparam,
                                               std::intptr_t lparam) {
  switch (message) {
    case plat::WM_INITDIALOG_: return 1;
    case plat::WM_NOTIFY_: {
      plat::Notification notification = plat::notification_of(lparam);
      bool selection = notification.code == plat::TVN_SELCHANGED_ || notification.code == plat::TVN_SELCHANGEDW_;
      if (notification.control_id != IDC_TREE || !selection) return 0;
      selection_changed(dialog);
      return 1;
    }
    case plat::WM_COMMAND_: {
      u32 control = static_cast<u32>(wparam & 0xFFFF);
      // The low word holds the control and the high word the notification; only clicks are
      // handled, and the rest return 0.
      if ((wparam >> 16 & 0xFFFF) != plat::BN_CLICKED_) return 0;
      if (control == IDC_RUN) {
        run_selected(0, 1);
      } else if (control == IDC_ONOFF) {
        // Passes the checkbox's state as the value with the no-argument flag clear; Run passes 0
        // with the flag set.
        run_selected(plat::button_checked(dialog, IDC_ONOFF) ? 1 : 0, 0);
      } else {
        return 0;
      }
      return 1;
    }
    default: return 0;
  }
}
