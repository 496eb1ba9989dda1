#include "core/tray_icon.h"

#include <atomic>

#include "core/spin_flag.h"
#include "core/text.h"

plat::IconHandle tray_icon = nullptr;
plat::TrayIcon icon_record = {};
bool tray_icon_extracted = false;

namespace {
constexpr u32 record_size = 88;  // the first version of the Windows record
constexpr u32 icon_id = 1;
constexpr u32 flags_message_icon_tip = 7;

std::atomic<plat::WindowHandle> owner_window{nullptr};

// The event manager shows the icon while the plugin's window may be handing itself over on
// its own thread; whichever comes second gives the icon its owner.
std::atomic_flag record_busy = ATOMIC_FLAG_INIT;
bool icon_shown = false;  // guarded by record_busy
struct RecordGuard {
  RecordGuard() {
    while (record_busy.test_and_set(std::memory_order_acquire)) plat::sleep_ms(1);
  }
  ~RecordGuard() { record_busy.clear(std::memory_order_release); }
  RecordGuard(const RecordGuard&) = delete;
  RecordGuard& operator=(const RecordGuard&) = delete;
};

// The record's guard must be held.
void move_icon_to_owner() {
  plat::WindowHandle owner = owner_window.load();
  if (!icon_shown || icon_record.owner == owner) return;
  plat::tray_icon_delete(&icon_record);
  icon_record.owner = owner;
  plat::tray_icon_add(&icon_record);
}
}  // namespace

void tray_icon_add(plat::TrayIcon* record, plat::WindowHandle owner, void*) {
  if (!tray_icon_extracted) {
    // The game's second icon, from its own program: the current folder need not be the game's.
    // Taken at the tray's own size: the large icon, shrunk by the tray, blurs.
    char exe[260];
    u32 length = plat::module_file_name(nullptr, exe, sizeof exe);
    tray_icon = length > 0 && length < sizeof exe ? plat::icon_extract_small(exe, 1) : nullptr;
    tray_icon_extracted = true;
  }
  if (tray_icon == nullptr) {
    plat::message_box(nullptr, "An error has occured while loading the icon.", "ExtractIcon error", plat::BOX_OK);
    return;
  }
  record->size = record_size;
  record->owner = owner;
  record->id = icon_id;
  record->flags = flags_message_icon_tip;
  record->callback_message = tray_callback_message;
  record->icon = tray_icon;
  copy_text(record->tip, sizeof record->tip, "Velkor");
  plat::tray_icon_add(record);
}

void tray_icon_show() {
  tray_icon_add(&icon_record, owner_window.load(), nullptr);
  RecordGuard guard;
  icon_shown = icon_record.size != 0;  // filled unless the icon could not be loaded
  move_icon_to_owner();
}

void tray_icon_set_owner(plat::WindowHandle owner) {
  owner_window.store(owner);
  RecordGuard guard;
  move_icon_to_owner();
}

plat::WindowHandle tray_icon_owner() { return owner_window.load(); }

void tray_icon_restore() {
  RecordGuard guard;
  if (icon_shown) plat::tray_icon_add(&icon_record);
}

bool tray_icon_remove(u32 wait_ms) {
  if (!spin_flag_take(record_busy, wait_ms, 1)) return false;
  // A record never filled in names no icon (the system would refuse it).
  if (icon_record.size != 0) plat::tray_icon_delete(&icon_record);
  icon_shown = false;
  record_busy.clear(std::memory_order_release);
  return true;
}
