// The hooks of the lower layers, set to the higher layers' routines. Called first at start-up,
// under the loader lock and before any of the plugin's threads starts, so every hook is in
// place before anything can call it.
#include "plugin/wiring.h"

#include "core/game_window.h"
#include "core/print.h"
#include "online/im_bridge.h"
#include "online/ladder_switch.h"
#include "ui/config_window.h"
#include "ui/tray_menu.h"

void subsystems_connect() {
  debug_log_mirror_set(config_log_append);  // the log pane mirrors the debug log
  game_key_hooks_set({whisper_reply_latch, whisper_reply_hint});
  ladder_switch_view_set({launcher_items_gray, wgtour_login_menu_refresh});  // the tray menu shows them
}
