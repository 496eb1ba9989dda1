#pragma once
// The plugin's icon in the system tray (its menu belongs to the configuration window).
#include "platform/platform.h"

extern plat::IconHandle tray_icon;
extern bool tray_icon_extracted;  // the game's icon is extracted once, successful or not
extern plat::TrayIcon icon_record;

void tray_icon_add(plat::TrayIcon* record, plat::WindowHandle owner, void* instance);
// Removes the icon (at process detach).
void tray_icon_remove();
