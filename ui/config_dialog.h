#pragma once
// The dialog of the configuration window: the tree of the command table's rows by group, the
// help text of the selected row, and its "Run Command" button or "ON/OFF" box.
#include "platform/gui.h"

// The row shown in the dialog, -1 for none; the interface thread's own.
extern i32 selected_row;

// Creates dialog 101 as a child of the window and lists the groups and their rows; null on
// failure.
plat::WindowHandle config_dialog_create(plat::WindowHandle parent);
std::intptr_t PLAT_CALLBACK config_dialog_proc(plat::WindowHandle dialog, u32 message, std::uintptr_t wparam,
                                               std::intptr_t lparam);
// Shows the row named by an item of the tree (nothing for a group): its help text and control.
void config_dialog_show_row(plat::WindowHandle dialog, const char* name);
