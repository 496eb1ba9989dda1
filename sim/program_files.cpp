#include "sim/program_files.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/platform.h"
#include "platform/standin/stand_in.h"
#include "sim/game.h"
#include "sim/world.h"

namespace sim {

namespace {

// The VirtualStore copy of the game folder (the store holds the path below the drive).
std::string game_folder_store(const std::string& drive) {
  std::error_code ignored;
  std::string folder = std::filesystem::absolute(current_setup().dir, ignored).lexically_normal().string();
  std::string root = std::filesystem::absolute(drive, ignored).lexically_normal().string();
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  return stand_in::protected_drive_store() + folder.substr(root.size());
}

std::string drive_now;  // the drive of the game's folder, once installed under Program Files

}  // namespace

void install_under_program_files() {
  drive_now = current_setup().dir;
  // The installer (elevated) made the folder; the game then runs without elevation.
  set_dir(drive_now + "/Program Files (x86)/StarCraft");
  stand_in::set_protected_drive(drive_now.c_str());
}

void write_ini_as_admin(const std::string& section, const std::string& key, const std::string& value) {
  stand_in::WithoutVirtualization editor;
  std::string own = game_path("Velkor.ini");
  plat::profile_write(section.c_str(), key.c_str(), value.c_str(), own.c_str());
  // Saved after the game's copy: the host's file times are coarse, so two writes in a row may
  // carry the same time; the edit gets a later one then.
  std::string copy = drive_now.empty() ? "" : game_folder_store(drive_now) + "/Velkor.ini";
  std::error_code ignored;
  if (copy.empty() || !std::filesystem::exists(own, ignored) || !std::filesystem::exists(copy, ignored)) return;
  auto copy_time = std::filesystem::last_write_time(copy, ignored);
  if (std::filesystem::last_write_time(own, ignored) <= copy_time)
    std::filesystem::last_write_time(own, copy_time + std::chrono::seconds(1), ignored);
}

void show_store() {
  std::vector<std::string> files;
  std::string store = drive_now.empty() ? "" : game_folder_store(drive_now);
  std::error_code ignored;
  if (!store.empty() && std::filesystem::is_directory(store, ignored))
    for (const auto& entry : std::filesystem::recursive_directory_iterator(store, ignored))
      if (entry.is_regular_file(ignored)) files.push_back(entry.path().lexically_relative(store).string());
  std::sort(files.begin(), files.end());
  if (files.empty()) say("store (empty)");
  for (const std::string& file : files) say("store " + file);
}

}  // namespace sim
