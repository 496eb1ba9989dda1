#pragma once
// The plugin's icon in the system tray (its menu belongs to the configuration window).
#include "platform/platform.h"

extern plat::IconHandle tray_icon;
extern bool tray_icon_extracted;  // the game's icon is extracted once, successful or not
extern plat::TrayIcon icon_record;

// The message the icon's owner receives for clicks on it (the configuration window handles it).
inline constexpr u32 tray_callback_message = 0x652F;

void tray_icon_add(plat::TrayIcon* record, plat::WindowHandle owner, void* instance);
// The event manager's step once the game window is found: the plugin's icon, owned by the
// plugin's window when it exists.
void tray_icon_show();
// The plugin's window hands itself over once it exists; an icon already shown moves to it.
void tray_icon_set_owner(plat::WindowHandle owner);
plat::WindowHandle tray_icon_owner();
// Removes the icon (at process detach) once its record comes free, waiting at most wait_ms (0:
// only if it is free now); false, with the icon left, when it stays busy.
bool tray_icon_remove(u32 wait_ms);
// Adds the shown icon again, to a tray that a restarted Explorer made empty.
void tray_icon_restore();
