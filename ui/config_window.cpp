#include "ui/config_window.h"

#include <atomic>
#include <cstring>

#include "commands/config_store.h"
#include "core/file_place.h"
#include "core/game_window.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "core/text.h"
#include "core/tray_icon.h"
#include "online/ladder_switch.h"
#include "platform/gui.h"
#include "state/settings.h"
#include "ui/config_dialog.h"
#include "ui/config_resources.h"
#include "ui/tray_menu.h"

volatile u8 config_window_visible = 0;

namespace {

std::atomic<plat::WindowHandle> config_window{nullptr};
std::atomic<u32> taskbar_created{0};  // Explorer's message when it starts again

constexpr u32 string_size = 101;  // at most 100 characters
// The first size, kept where the dialog's size in pixels cannot be had; the window is then
// sized to hold the dialog at the display's scaling.
constexpr i32 window_width = 437, window_height = 477;
plat::WindowHandle config_dialog = nullptr;  // the window thread's own
// Centred on the game's monitor when first shown; later it stays where the player put it.
bool window_placed = false;  // the window thread's own
// Asks the window's thread to show the log text that other threads appended.
constexpr u32 log_refresh_message = plat::WM_APP_ + 1;

plat::CriticalSection log_text_lock;
std::atomic<plat::WindowHandle> log_pane{nullptr};
// Lines that wait for the window's thread to add them to the pane (also its scratch buffer when
// the pane is cut); the lock guards it and log_refresh_posted.
char* log_text = nullptr;
bool log_refresh_posted = false;
constexpr u32 log_text_size = 64 * 1024;
constexpr u32 log_text_limit = 21845;  // beyond it the pane loses its oldest lines

bool log_text_ready() {
  if (log_text == nullptr) log_text = static_cast<char*>(plat::heap_alloc(log_text_size));
  return log_text != nullptr;
}

// The pane's oldest whole lines go until it holds at most log_text_limit characters.
void log_pane_cut(plat::WindowHandle pane) {
  u32 length = plat::window_text_length(pane);
  if (length <= log_text_limit) return;
  u32 read = plat::window_get_text(pane, log_text, log_text_size);
  u32 cut = length - log_text_limit;
  while (cut < read && !(log_text[cut - 1] == '\n')) ++cut;  // to the end of a line
  plat::edit_remove_front(pane, cut);
  log_text[0] = '\0';
}

// On the pane's thread, the lock held: the waiting lines go to the pane's end.
void log_pane_add_waiting(plat::WindowHandle pane) {
  if (log_text == nullptr || log_text[0] == '\0') return;
  plat::edit_append(pane, log_text);
  log_text[0] = '\0';
  log_pane_cut(pane);
}

// The window thread's side of the lines that other threads appended.
void log_refresh() {
  plat::critical_section_enter(&log_text_lock);
  log_refresh_posted = false;
  plat::WindowHandle pane = log_pane.load();
  if (pane != nullptr) log_pane_add_waiting(pane);
  plat::critical_section_leave(&log_text_lock);
}

// The middle of the work area of the game's monitor, or of the primary one before the game's
// window exists.
void place_window(plat::WindowHandle window) {
  plat::window_center_on_monitor(window, game_window_exists());
  window_placed = config_window_visible != 0;
}

void visibility_toggle(plat::WindowHandle window) {
  if (config_window_visible != 0) {
    plat::window_show(window, plat::SW_HIDE_);
    config_window_visible = 0;
  } else {
    config_window_visible = 1;
    if (!window_placed) place_window(window);
    plat::window_show(window, plat::SW_RESTORE_);
    plat::window_to_foreground(window);
  }
}

bool create_window(const char* title, const char* class_name) {
  if (!plat::common_controls_init_tree()) {
    chat_print(PRINT_ERROR, "Cant initialisate tree control");
    return false;
  }
  plat::WindowHandle window =
      plat::window_create(plat::WS_EX_TOOLWINDOW_, class_name, title, plat::WS_POPUP_ | plat::WS_CAPTION_ | plat::WS_SYSMENU_,
                          0, 0, window_width, window_height, nullptr, module_handle);
  if (window == nullptr) {
    chat_print(PRINT_ERROR, "cant create main window");
    return false;
  }
  // Run as administrator, the game would not hear a restarted Explorer (which runs with less)
  // without this; systems before Windows 7 have no such filter to pass.
  if (u32 message = taskbar_created.load(); message != 0) plat::window_allow_message(window, message);
  plat::WindowHandle dialog = config_dialog_create(window);
  if (dialog == nullptr) {
    chat_print(PRINT_ERROR, "cant create dialog");
    plat::window_destroy(window);  // as the thread's end would
    return false;
  }
  i32 width = CONFIG_DIALOG_WIDTH, height = CONFIG_DIALOG_HEIGHT;
  if (plat::dialog_units_to_pixels(dialog, &width, &height)) plat::window_fit_client(window, width, height);
  config_dialog = dialog;
  config_window_visible = starthidden == 0 ? 1 : 0;
  place_window(window);  // once its size is known
  if (config_window_visible != 0) plat::window_show(window, plat::SW_SHOW_);
  config_window.store(window);
  tray_menu_attach(window);
  tray_icon_set_owner(window);
  config_log_attach(plat::dialog_item(dialog, IDC_LOG));
  return true;
}

}  // namespace

plat::WindowHandle config_window_handle() { return config_window.load(); }

bool config_window_start() {
  char title[string_size];
  char class_name[string_size];
  plat::load_string(module_handle, IDS_CONFIG_TITLE, title, sizeof title);
  plat::load_string(module_handle, IDS_CONFIG_CLASS, class_name, sizeof class_name);
  taskbar_created.store(plat::register_window_message("TaskbarCreated"));
  plat::window_class_register({plat::CS_HREDRAW_ | plat::CS_VREDRAW_, config_window_proc, module_handle, IDI_CONFIG,
                               IDR_CONFIG_MENU, class_name});
  if (!create_window(title, class_name)) {
    chat_print(PRINT_ERROR, "Init instance failed");
    return false;
  }
  launcher_enable();
  wgtour_login_menu_refresh();
  return true;
}

void config_window_loop() {
  plat::WindowHandle window = config_window.load();
  plat::AcceleratorHandle accelerators = plat::accelerators_load(module_handle, IDR_CONFIG_ACCELERATORS);
  plat::Message message;
  while (plat::message_get(&message)) {
    if (game_window_found() && game_window_exists() == nullptr) break;  // the game is closing
    // The dialog keys (Tab, arrows) move among the dialog's controls.
    if (!plat::accelerator_translate(window, accelerators, &message) && !plat::dialog_message(config_dialog, &message)) {
      plat::message_translate(&message);
      plat::message_dispatch(&message);
    }
  }
  // The window ends with its thread; nothing writes to it any more.
  config_log_attach(nullptr);
  tray_menu_attach(nullptr);
  config_window.store(nullptr);
  config_dialog = nullptr;
  plat::window_destroy(window);
}

unsigned PLAT_CALLBACK config_window_thread(void*) {
  chat_print(PRINT_LOG, "Starting Velkor interface...");
  bool started = config_window_start();
  // Once the log pane takes lines (it shows none from before): the log and the pane say it once.
  virtual_store_note(game_directory, config_path);
  if (started) config_window_loop();
  return 0;
}

std::intptr_t PLAT_CALLBACK config_window_proc(plat::WindowHandle window, u32 message, std::uintptr_t wparam,
                                               std::intptr_t lparam) {
  if (message != 0 && message == taskbar_created.load()) {
    tray_icon_restore();  // the new Explorer's tray is empty
    return 0;
  }
  switch (message) {
    case plat::WM_COMMAND_:
      if (!tray_menu_command(static_cast<u32>(wparam & 0xFFFF))) break;
      return 0;
    case tray_callback_message:
      if (lparam == plat::WM_LBUTTONDBLCLK_) visibility_toggle(window);
      return 0;
    case plat::WM_CLOSE_:  // only hidden: the window lives as long as the plugin
      plat::window_show(window, plat::SW_HIDE_);
      config_window_visible = 0;
      return 0;
    case plat::WM_DESTROY_: return 0;
    case plat::WM_PAINT_: plat::window_paint_nothing(window); return 0;
    case log_refresh_message: log_refresh(); return 0;
    default: break;
  }
  return plat::window_default_proc(window, message, wparam, lparam);
}

void config_log_init() { plat::critical_section_init(&log_text_lock); }

void config_log_attach(plat::WindowHandle pane) {
  plat::critical_section_enter(&log_text_lock);
  log_pane.store(pane);
  log_refresh_posted = false;
  if (log_text_ready()) log_text[0] = '\0';  // lines go on at the end of the pane's text
  plat::critical_section_leave(&log_text_lock);
}

void config_log_append(const char* text) {
  if (log_pane.load() == nullptr) return;  // no window yet (also before the lock exists)
  plat::critical_section_enter(&log_text_lock);
  plat::WindowHandle pane = log_pane.load();
  if (pane != nullptr && log_text_ready()) {
    append_text(log_text, log_text_size, text);  // cut when a stalled window lets lines pile up
    append_text(log_text, log_text_size, "\r\n");
    // Changing another thread's window waits for that thread, which may be waiting for this
    // lock: other threads only ask the window's thread to add the lines.
    if (plat::window_of_current_thread(pane))
      log_pane_add_waiting(pane);
    else if (!log_refresh_posted)
      log_refresh_posted = plat::message_post(config_window.load(), log_refresh_message, 0, 0);
  }
  plat::critical_section_leave(&log_text_lock);
}
