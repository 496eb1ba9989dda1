#include "core/tray_icon.h"

#include "core/text.h"

plat::IconHandle tray_icon = nullptr;
plat::TrayIcon icon_record = {};
bool tray_icon_extracted = false;

namespace {
constexpr u32 record_size = 88;  // the first version of the Windows record
constexpr u32 icon_id = 1;
constexpr u32 flags_message_icon_tip = 7;
constexpr u32 tray_message = 0x652F;  // handled by the configuration window
}  // namespace

void tray_icon_add(plat::TrayIcon* record, plat::WindowHandle owner, void*) {
  if (!tray_icon_extracted) {
    tray_icon = plat::icon_extract("StarCraft.exe", 1);  // the game's second icon
    tray_icon_extracted = true;
  }
  if (tray_icon == nullptr || tray_icon == reinterpret_cast<plat::IconHandle>(1)) {
    plat::message_box(nullptr, "An error has occured while loading the icon.", "ExtractIcon error", plat::BOX_OK);
    return;
  }
  record->size = record_size;
  record->owner = owner;
  record->id = icon_id;
  record->flags = flags_message_icon_tip;
  record->callback_message = tray_message;
  record->icon = tray_icon;
  copy_text(record->tip, sizeof record->tip, "Velkor");
  plat::tray_icon_add(record);
}

void tray_icon_remove() { plat::tray_icon_delete(&icon_record); }
