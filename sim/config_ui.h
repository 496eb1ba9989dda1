#pragma once
// The plugin's configuration window as a player uses it in the stand-in: the tree, the two
// controls of a row, the menu, the tray icon and the close box, and what the window shows.
#include <string>

#include "platform/types.h"

namespace sim {

void config_select(const std::string& name);
// "run" or "onoff".
void config_click(const std::string& control);
void config_menu(u32 id);
void config_tray_double_click();
void config_close();
// The window: shown or hidden, the tree, the selection, the help text, the controls and the
// menu items with their states.
void show_config();
// The lines of the log pane.
void show_config_log();
// The process's priority class as the sim prints it (sim/priority_name.cpp, both sides).
std::string priority_name(u32 priority_class);

}  // namespace sim
