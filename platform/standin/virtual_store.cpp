// UAC file virtualization in the stand-in: a Windows drive in a host folder, whose
// "Program Files (x86)" is protected, and the game's process run without elevation. Windows
// redirects such a process's writes there into %LOCALAPPDATA%\VirtualStore + the path without
// its drive, copying an existing file first, and its reads to that copy whenever one exists.
#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "platform/standin/paths.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/virtualization.h"
#include "platform/virtual_store.h"

namespace {

std::mutex virtualization_mutex;
std::string drive;             // the host folder that plays the drive's root; "" while none is set
thread_local int outside = 0;  // this thread plays a program without virtualization

constexpr char protected_folder[] = "Program Files (x86)";
constexpr char local_app_data[] = "Users/Player/AppData/Local";

std::string normal(const std::string& host) {
  std::error_code ignored;
  std::string path = std::filesystem::absolute(host, ignored).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string drive_root() {
  std::lock_guard lock(virtualization_mutex);
  return drive;
}

// The path below the drive ("/Program Files (x86)/StarCraft/Velkor.ini") of a path in the
// protected folder, else "".
std::string below_drive(const std::string& host) {
  std::string root = drive_root();
  if (root.empty()) return "";
  std::string path = normal(host);
  std::string folder = root + "/" + protected_folder;
  if (path.compare(0, folder.size(), folder) != 0 || (path.size() > folder.size() && path[folder.size()] != '/'))
    return "";
  return path.substr(root.size());
}

bool exists(const std::string& host) {
  struct stat st{};
  return ::stat(host.c_str(), &st) == 0;
}

u64 write_time(const std::string& host, bool* found) {
  struct stat st{};
  *found = ::stat(host.c_str(), &st) == 0;
  // FILETIME units (100 ns); the epoch does not matter for comparisons.
  return *found ? static_cast<u64>(st.st_mtim.tv_sec) * 10000000u + static_cast<u64>(st.st_mtim.tv_nsec) / 100u : 0;
}

}  // namespace

namespace stand_in {

void set_protected_drive(const char* root) {
  std::lock_guard lock(virtualization_mutex);
  drive = root != nullptr ? normal(host_path(root)) : "";
}

std::string protected_drive_store() {
  std::string root = drive_root();
  return root.empty() ? "" : root + "/" + local_app_data + "/VirtualStore";
}

WithoutVirtualization::WithoutVirtualization() { ++outside; }
WithoutVirtualization::~WithoutVirtualization() { --outside; }

bool virtualizing() { return outside == 0 && !drive_root().empty(); }

std::string store_copy_of(const std::string& host) {
  std::string below = below_drive(host);
  return below.empty() ? "" : protected_drive_store() + below;
}

std::string read_view(const std::string& host) {
  if (!virtualizing()) return host;
  std::string copy = store_copy_of(host);
  return !copy.empty() && exists(copy) ? copy : host;
}

std::string write_view(const std::string& host, bool keep_content) {
  if (!virtualizing()) return host;
  std::string copy = store_copy_of(host);
  if (copy.empty()) return host;
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(copy).parent_path(), ignored);
  if (keep_content && !exists(copy) && std::filesystem::is_regular_file(host, ignored))
    std::filesystem::copy_file(host, copy, ignored);
  return copy;
}

}  // namespace stand_in

namespace plat {

bool process_virtualized() { return !drive_root().empty(); }

bool virtual_store_path(const char* path, char* out, u32 size) {
  if (size == 0) return false;
  out[0] = '\0';
  std::string copy = stand_in::store_copy_of(stand_in::host_path(path));
  if (copy.empty() || copy.size() >= size) return false;
  copy.copy(out, copy.size());
  out[copy.size()] = '\0';
  return true;
}

bool original_file_time(const char* path, u64* time) {
  bool found = false;
  *time = write_time(stand_in::host_path(path), &found);
  return found;
}

bool file_time(const char* path, u64* time) {
  bool found = false;
  *time = write_time(stand_in::read_view(stand_in::host_path(path)), &found);
  return found;
}

}  // namespace plat
