// The hooks of the lower layers, set to the higher layers' routines. Called first at start-up,
// under the loader lock and before any of the plugin's threads starts, so every hook is in
// place before anything can call it.
#include "plugin/wiring.h"

#include "commands/command_table.h"
#include "core/chat_box_editor.h"
#include "core/game_window.h"
#include "core/print.h"
#include "game/game_commands.h"
#include "online/im_bridge.h"
#include "online/ladder_switch.h"
#include "online/online_commands.h"
#include "replay/replay_commands.h"
#include "replay/rwt_playback.h"
#include "replay/text_store.h"
#include "ui/config_window.h"
#include "ui/tray_menu.h"

namespace {

// The command rows that act on a subsystem, each with its subsystem's handler.
struct CommandWiring {
  u32 index;
  CommandHandler handler;
};
constexpr CommandWiring subsystem_commands[] = {
    {CMD_BWCHART, handle_bwchart},          {CMD_WEBSITE, handle_website},
    {CMD_RWTEXPORT, handle_rwtexport},      {CMD_ENEMYSELECTS, handle_enemyselects},
    {CMD_I, handle_instant_message},        {CMD_R, handle_whisper_reply},
    {CMD_FPNEXT, handle_fpnext},            {CMD_ALWAYSWGT, handle_alwayswgt},
    {CMD_SAVEREP, handle_saverep},
};

}  // namespace

void subsystems_connect() {
  debug_log_mirror_set(config_log_append);  // the log pane mirrors the debug log
  game_key_hooks_set({whisper_reply_latch, whisper_reply_hint});
  ladder_switch_view_set({launcher_items_gray, wgtour_login_menu_refresh});  // the tray menu shows them
  chat_history_set({text_store_count, text_store_browse, text_store_sync_browse});  // the chat box browses the recorded chat
  for (const CommandWiring& command : subsystem_commands) command_handler_set(command.index, command.handler);
}
