#include "ui/config_window.h"

#include <cstring>

#include "core/game_window.h"
#include "core/text.h"
#include "ui/tray_menu.h"

namespace {

plat::CriticalSection log_text_lock;
// Set once by the window; read without the lock so that lines logged before the locks exist
// (during start-up) pass by.
plat::WindowHandle volatile log_pane = nullptr;
char* log_text = nullptr;
constexpr u32 log_text_size = 64 * 1024;
constexpr std::size_t log_text_limit = 21845;  // a longer pane starts again empty
constexpr u32 poll_ms = 500;

}  // namespace

plat::WindowHandle config_window_handle() { return nullptr; }

void config_log_init() { plat::critical_section_init(&log_text_lock); }

void config_log_attach(plat::WindowHandle pane) {
  plat::critical_section_enter(&log_text_lock);
  log_pane = pane;
  plat::critical_section_leave(&log_text_lock);
}

void config_log_append(const char* text) {
  if (log_pane == nullptr) return;
  plat::critical_section_enter(&log_text_lock);
  if (log_text == nullptr) log_text = static_cast<char*>(plat::heap_alloc(log_text_size));
  if (log_text != nullptr) {
    plat::window_get_text(log_pane, log_text, log_text_size);
    if (std::strlen(log_text) > log_text_limit) log_text[0] = '\0';
    append_text(log_text, log_text_size, text);
    append_text(log_text, log_text_size, "\r\n");
    plat::window_set_text(log_pane, log_text);
  }
  plat::critical_section_leave(&log_text_lock);
}

// The window itself comes with the configuration window; until then the thread enables the
// launcher as the window's start does, and lives as long as the game window it belongs to.
unsigned PLAT_CALLBACK config_window_thread(void*) {
  launcher_enable();
  wgtour_login_menu_refresh();
  while (!(window_found != 0 && game_window_exists() == nullptr)) plat::sleep_ms(poll_ms);
  return 0;
}
