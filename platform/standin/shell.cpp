// The stand-in's shell: the tray and icon extraction from program files.
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/strict.h"
#include "platform/standin/window_system.h"

namespace {
std::mutex shell_mutex;
std::vector<plat::TrayIcon> icons;
std::string current_folder = ".";
std::map<plat::IconHandle, i32> icon_sizes;  // each extracted icon's width and height
std::uintptr_t next_icon = 0x1C00;
}  // namespace

namespace stand_in {

std::vector<plat::TrayIcon> tray_icons() {
  std::lock_guard lock(shell_mutex);
  return icons;
}

void set_current_folder(const char* folder) {
  std::lock_guard lock(shell_mutex);
  current_folder = folder;
}

i32 icon_size(plat::IconHandle icon) {
  std::lock_guard lock(shell_mutex);
  auto found = icon_sizes.find(icon);
  return found != icon_sizes.end() ? found->second : 0;
}

u32 icon_count() {
  std::lock_guard lock(shell_mutex);
  return static_cast<u32>(icon_sizes.size());
}

void clear_tray_icons() {
  std::lock_guard lock(shell_mutex);
  icons.clear();
}

void reset_shell() {
  std::lock_guard lock(shell_mutex);
  icons.clear();
  current_folder = ".";
  icon_sizes.clear();
}

}  // namespace stand_in

namespace plat {

bool tray_icon_add(const TrayIcon* icon) {
  std::lock_guard lock(shell_mutex);
  for (const TrayIcon& shown : icons)
    if (shown.owner == icon->owner && shown.id == icon->id) return false;
  icons.push_back(*icon);
  return true;
}

bool tray_icon_delete(const TrayIcon* icon) {
  // A record that was never filled in (no size, no owner) names no icon: Windows refuses it.
  if (icon->size == 0) stand_in::report_fault("Shell_NotifyIcon with an empty record");
  std::lock_guard lock(shell_mutex);
  for (auto it = icons.begin(); it != icons.end(); ++it) {
    if (it->owner == icon->owner && it->id == icon->id) {
      icons.erase(it);
      return true;
    }
  }
  return false;
}

// A program file (beginning with "MZ") has icons, each made at the display's small-icon size;
// another file or no file gives none.
IconHandle icon_extract_small(const char* file, u32 index) {
  std::string path;
  {
    std::lock_guard lock(shell_mutex);
    path = file[0] == '/' ? file : current_folder + "/" + file;
  }
  std::FILE* f = plat::file_open(path.c_str(), "rb");
  if (f == nullptr) return nullptr;
  char magic[2] = {};
  bool program = std::fread(magic, 1, 2, f) == 2 && std::memcmp(magic, "MZ", 2) == 0;
  std::fclose(f);
  if (!program) return nullptr;
  std::lock_guard lock(shell_mutex);
  auto icon = reinterpret_cast<IconHandle>(next_icon + 4 * index);
  next_icon += 0x100;
  icon_sizes[icon] = stand_in::window_system::small_icon_size();
  return icon;
}

}  // namespace plat
