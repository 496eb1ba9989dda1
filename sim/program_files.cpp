#include "sim/program_files.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/platform.h"
#include "platform/standin/stand_in.h"
#include "platform/virtual_store.h"
#include "sim/game.h"
#include "sim/world.h"

namespace sim {

namespace {

// The VirtualStore copy of the game folder, as the system names it; "" while the game is not
// under Program Files.
std::string game_folder_store() {
  char store[1024];  // a host path: longer than Windows' 260 in a deep temporary folder
  return plat::virtual_store_path(current_setup().dir.c_str(), store, sizeof store) ? store : "";
}

}  // namespace

void install_under_program_files() {
  std::string drive = current_setup().dir;
  // The installer (elevated) made the folder; the game then runs without elevation.
  set_dir(drive + "/Program Files (x86)/StarCraft");
  stand_in::set_protected_drive(drive.c_str());
}

void write_ini_as_admin(const std::string& section, const std::string& key, const std::string& value) {
  stand_in::WithoutVirtualization editor;
  std::string own = game_path("Velkor.ini");
  plat::profile_write(section.c_str(), key.c_str(), value.c_str(), own.c_str());
  // Saved after the game's copy: the host's file times are coarse, so two writes in a row may
  // carry the same time; the edit gets a later one then.
  std::string store = game_folder_store();
  std::string copy = store.empty() ? "" : store + "/Velkor.ini";
  std::error_code ignored;
  if (copy.empty() || !std::filesystem::exists(own, ignored) || !std::filesystem::exists(copy, ignored)) return;
  auto copy_time = std::filesystem::last_write_time(copy, ignored);
  if (std::filesystem::last_write_time(own, ignored) <= copy_time)
    std::filesystem::last_write_time(own, copy_time + std::chrono::seconds(1), ignored);
}

void show_store() {
  std::vector<std::string> files;
  std::string store = game_folder_store();
  std::error_code ignored;
  if (!store.empty() && std::filesystem::is_directory(store, ignored))
    for (const auto& entry : std::filesystem::recursive_directory_iterator(store, ignored))
      if (entry.is_regular_file(ignored)) files.push_back(entry.path().lexically_relative(store).string());
  std::sort(files.begin(), files.end());
  if (files.empty()) say("store (empty)");
  for (const std::string& file : files) say("store " + file);
}

}  // namespace sim
