#include "ui/tray_menu.h"

// The menu comes with the configuration window; until it exists there is no mark to set.
void wgtour_login_menu_refresh() {}
