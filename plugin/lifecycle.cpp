#include "plugin/lifecycle.h"

#include "commands/command_table.h"
#include "commands/config_store.h"
#include "core/game_window.h"
#include "core/hooks.h"
#include "core/image_version.h"
#include "core/loader_patch.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "core/tray_icon.h"
#include "core/product.h"
#include "core/text.h"
#include "online/im_bridge.h"
#include "online/launcher_thread.h"
#include "online/ladder_switch.h"
#include "online/lobby.h"
#include "online/servers.h"
#include "online/upload.h"
#include "online/wgt_session.h"
#include "plugin/wiring.h"
#include "ui/config_window.h"

namespace {

constexpr char host_prefix[] = "starcraft";
constexpr char log_file_name[] = "velkor-debug.txt";

// The path of the process's executable; false, with an empty path, when the system gives none
// (GetModuleFileNameA failed and left the buffer as it was) or only a cut one (which older
// systems leave without its terminator).
bool executable_path(char (&exe)[260]) {
  u32 length = plat::module_file_name(nullptr, exe, sizeof exe);
  if (length == 0 || length >= sizeof exe) {
    exe[0] = '\0';
    return false;
  }
  exe[length] = '\0';
  return true;
}

// A process whose executable cannot be named is not taken for the game: the plugin stays idle
// there, as in the launcher's process.
bool host_is_game() {
  char exe[260];
  return executable_path(exe) && equal_nocase_n(path_file_name(exe), host_prefix, sizeof host_prefix - 1);
}

// Without the executable's path the game's folder is unknown: the files are then named without a
// folder, which is the game's current folder.
void set_paths() {
  char exe[260];
  executable_path(exe);
  std::size_t folder_length = static_cast<std::size_t>(path_file_name(exe) - exe);
  copy_text(game_directory, folder_length + 1 < sizeof game_directory ? folder_length + 1 : sizeof game_directory, exe);
  format_text(log_path, sizeof log_path, "%s%s", game_directory, log_file_name);
}

void start_or_complain(plat::ThreadEntry entry, const char* complaint) {
  plat::ThreadHandle thread = plat::thread_start(entry, nullptr);
  if (thread == nullptr)
    error_box(complaint);
  else
    plat::thread_close(thread);
}

// Under the loader lock no box may wait for the player: the thread that runs after it shows the
// boxes held meanwhile. When it cannot start, their texts and its complaint wait in the print
// queue for the game's chat area instead (and go to the log).
void start_after_loader_lock(plat::ThreadEntry entry, const char* complaint) {
  plat::ThreadHandle thread = plat::thread_start(entry, nullptr);
  if (thread != nullptr) {
    plat::thread_close(thread);
    return;
  }
  held_boxes_drop();
  chat_print(PRINT_ERROR, "%s", complaint);
}

bool started = false;  // set by the attach in the game's process

// The rest of the start-up, once the loader lock is free: Windows forbids WSAStartup inside an
// entry point, and the servers' settings, the listeners and the threads need not come before the
// game's next instruction.
unsigned PLAT_CALLBACK start_up_thread(void*) {
  held_boxes_show();
  servers_load(config_path);
  if (!plat::winsock_start()) {
    chat_print(PRINT_CRITICAL, "Unable to initialize WinSock");
    return 0;
  }

  chat_print(PRINT_LOG, "Initializating IM Api.");
  plat::ThreadHandle im = plat::thread_start(im_listener_thread, nullptr);
  chat_print(PRINT_LOG, im != nullptr ? "IM API initialized." : "IM API not initialized.");
  plat::thread_close(im);

  chat_print(PRINT_LOG, "Initializating velkor.qpl");
  start_or_complain(event_manager_thread, "Can not create the event manager thread");
  start_or_complain(watcher_thread, "Cannot create watcher thread");
  start_or_complain(config_window_thread, "Can not create the GUI thread");
  chat_print(PRINT_LOG, "Initialization complete");
  return 0;
}

void version_text(char (&text)[32], const FileVersion& version) {
  format_text(text, sizeof text, "%u.%u.%u.%u", version.ms >> 16, version.ms & 0xFFFF, version.ls >> 16,
              version.ls & 0xFFFF);
}

// Shown outside the loader lock, on a thread of its own: the game goes on meanwhile.
unsigned PLAT_CALLBACK tell_plugin_stays_off(void*) {
  held_boxes_show();
  plat::message_box(nullptr,
                    "This version only support 1.14 but an other patch has been detected, and the game was not "
                    "started by a launcher that could ask you first: Velkor stays off in this game.",
                    "Wrong starcraft version detected", plat::BOX_OK | plat::BOX_ICONERROR);
  return 0;
}

// Another version's code must not be patched unless the player chose so: the launcher asked
// before it wrote the loader patch (no box may wait for the player under the loader lock), so
// the patch's presence is the answer. False: the plugin stays off in this process.
bool version_cleared() {
  FileVersion version;
  bool known = game_version_here(&version);
  if (known && game_version_accepted(version)) return true;
  char text[32] = "unknown";
  if (known) version_text(text, version);
  if (loader_patch_present()) {
    chat_print(PRINT_LOG, "Game version %s is not 1.14: going on, as the player chose at the launch", text);
    return true;
  }
  chat_print(PRINT_LOG, "Game version %s is not 1.14 and no launcher asked the player: velkor.qpl stays off", text);
  start_after_loader_lock(tell_plugin_stays_off, "Can not create the version warning thread");
  return false;
}

// Under the loader lock: no box, no library loading, no ending of the process (Microsoft's
// rules for a library's entry point). Only the version (from the game's mapped image), the
// patches and what the patched game's code may reach at once (the command table and the locks)
// come before the game goes on.
bool start_up() {
  boxes_hold();
  subsystems_connect();
  plat::module_disable_thread_calls(module_handle);
  set_paths();
  log_enable();
  command_table_init();
  wgtour_login_start();
  config_log_init();
  wgt_connection_lock_init();
  chat_queue_init();
  lobby_lock_init();
  wgt_game_lock_init();
  if (!version_cleared()) return true;

  game_process_set(plat::current_process());
  install_patches();
  started = true;
  start_after_loader_lock(start_up_thread, "Can not create the start-up thread");
  return true;
}

// At an unload (FreeLibrary) the plugin's threads still run and hold their locks briefly: each
// step waits this long at most for its lock and is left out when it stays busy.
constexpr u32 unload_lock_wait_ms = 1000;

bool tear_down(bool process_ending) {
  if (!started) return true;  // the launcher's process: nothing was started there
  if (process_ending) {
    // ExitProcess ended every other thread first, wherever it was: any of the plugin's locks
    // may stay held for ever, and the system closes the sockets and files itself. Only the
    // tray icon would outlive the process (until the pointer passes over it): it goes if its
    // record is free now (no thread is left to free it).
    tray_icon_remove(0);
    return true;
  }
  if (!tray_icon_remove(unload_lock_wait_ms)) chat_print(PRINT_LOG, "Tray icon not removed: its record stayed busy");
  if (!wgt_shutdown(unload_lock_wait_ms)) chat_print(PRINT_LOG, "[WGT] Not logged out: the ladder lock stayed busy");
  chat_print(PRINT_LOG, "velkor.qpl unloaded");
  return true;
}

}  // namespace

bool plugin_entry(plat::ModuleHandle instance, u32 reason, bool process_ending) {
  if (reason == DLL_ATTACH && !host_is_game()) return true;  // the launcher's process
  // Set once, before the threads that read it start: the detach must not write it again under
  // them.
  if (reason == DLL_ATTACH) plugin_module_set(instance);
  if (reason == DLL_DETACH) return tear_down(process_ending);
  if (reason != DLL_ATTACH) return true;
  return start_up();
}

unsigned PLAT_CALLBACK watcher_thread(void*) {
  plat::ThreadHandle ladder = plat::thread_start(launcher_thread_main, nullptr);
  if (ladder == nullptr) error_box("Can not create the WGT thread");
  plat::thread_wait(ladder);
  plat::thread_close(ladder);
  if (game_window_exists() != nullptr) chat_print(PRINT_LOG, "Critical error: WGT main thread terminated");
  return 0;
}
