// Folders of the stand-in: the host's file system under Windows paths, with the hidden and
// system attributes (which the host lacks) kept by the stand-in per path, seen through the game's
// UAC virtualization when a protected drive is set (a folder's listing merges the VirtualStore
// copy's files with the original's, the copy's first).
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "platform/folders.h"
#include "platform/standin/paths.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/virtualization.h"

namespace {

std::mutex attributes_mutex;
std::map<std::string, u32> kept_attributes;  // by normalised host path

// One spelling per file: absolute, without "." and "..", doubled or trailing separators.
std::string path_key(const std::string& host) {
  std::error_code ignored;
  std::filesystem::path normal = std::filesystem::weakly_canonical(std::filesystem::absolute(host, ignored), ignored);
  std::string key = normal.lexically_normal().string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

u32 kept(const std::string& host) {
  std::lock_guard lock(attributes_mutex);
  auto found = kept_attributes.find(path_key(host));
  return found != kept_attributes.end() ? found->second : 0;
}

u32 attributes_of(const std::string& host, const struct stat& st) {
  u32 attributes = S_ISDIR(st.st_mode) ? plat::FILE_ATTRIBUTE_DIRECTORY_ : plat::FILE_ATTRIBUTE_ARCHIVE_;
  return attributes | kept(host);
}

bool folder_exists(const std::string& host) {
  struct stat st{};
  return ::stat(host.empty() ? "." : host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// '?' one character, '*' any number; letters match in either case.
bool wildcard_match(const char* pattern, const char* name) {
  const char* star = nullptr;
  const char* after_star = nullptr;
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      after_star = name;
    } else if (*pattern == '?' ||
               std::tolower(static_cast<unsigned char>(*pattern)) == std::tolower(static_cast<unsigned char>(*name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++after_star;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}

// The matches of a search, listed when it starts.
struct Search {
  std::vector<plat::FoundFile> found;
  std::size_t next = 0;
};

// Adds the matches of one host folder (with its trailing '/') that are not listed yet.
void list_matches(const std::string& folder, const std::string& pattern, std::set<std::string>* seen,
                  std::vector<plat::FoundFile>* found) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (struct dirent* entry = ::readdir(dir)) {
    if (!wildcard_match(pattern.c_str(), entry->d_name) || !seen->insert(entry->d_name).second) continue;
    std::string host = folder + entry->d_name;
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0) continue;
    plat::FoundFile file{};
    file.attributes = attributes_of(host, st);
    std::snprintf(file.name, sizeof file.name, "%s", entry->d_name);
    found->push_back(file);
  }
  ::closedir(dir);
}

}  // namespace

namespace stand_in {

void set_file_attributes(const char* path, u32 attributes) {
  std::lock_guard lock(attributes_mutex);
  std::string key = path_key(stand_in::host_path(path));
  u32 bits = attributes & (plat::FILE_ATTRIBUTE_READONLY_ | plat::FILE_ATTRIBUTE_HIDDEN_ | plat::FILE_ATTRIBUTE_SYSTEM_);
  if (bits == 0)
    kept_attributes.erase(key);
  else
    kept_attributes[key] = bits;
}

void reset_folders() {
  std::lock_guard lock(attributes_mutex);
  kept_attributes.clear();
}

}  // namespace stand_in

namespace plat {

u32 file_attributes(const char* path, u32* error) {
  std::string host = stand_in::read_view(stand_in::host_path(path));
  struct stat st{};
  if (::stat(host.c_str(), &st) == 0) {
    *error = 0;
    return attributes_of(host, st);
  }
  if (errno == ENOENT) {
    std::string trimmed = host;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    std::size_t slash = trimmed.rfind('/');
    std::string parent = slash == std::string::npos ? "." : trimmed.substr(0, slash == 0 ? 1 : slash);
    *error = folder_exists(parent) ? ERROR_FILE_NOT_FOUND_ : ERROR_PATH_NOT_FOUND_;
  } else {
    *error = errno == ENOTDIR ? ERROR_PATH_NOT_FOUND_ : ERROR_ACCESS_DENIED_;
  }
  return INVALID_FILE_ATTRIBUTES_;
}

// Under virtualization a new folder of the protected folder is made in the VirtualStore (with the
// store's folders above it), when the game's view has its parent and not the folder itself.
bool folder_create(const char* path) {
  std::string host = stand_in::host_path(path);
  if (!stand_in::virtualizing() || stand_in::store_copy_of(host).empty()) return ::mkdir(host.c_str(), 0777) == 0;
  std::filesystem::path folder = std::filesystem::path(host).lexically_normal();
  if (folder.filename().empty()) folder = folder.parent_path();
  bool made = folder_exists(stand_in::read_view(folder.string()));
  if (made || !folder_exists(stand_in::read_view(folder.parent_path().string()))) return false;
  return ::mkdir(stand_in::write_view(folder.string(), false).c_str(), 0777) == 0;
}

FindHandle find_first(const char* pattern, FoundFile* found) {
  std::string host = stand_in::host_path(pattern);
  std::size_t slash = host.rfind('/');
  std::string folder = slash == std::string::npos ? "./" : host.substr(0, slash + 1);
  std::string name_pattern = host.substr(slash == std::string::npos ? 0 : slash + 1);
  auto* search = new (std::nothrow) Search;
  if (search == nullptr) return nullptr;
  std::set<std::string> seen;
  std::string copy = stand_in::virtualizing() ? stand_in::store_copy_of(folder) : "";
  if (!copy.empty()) list_matches(copy + "/", name_pattern, &seen, &search->found);
  list_matches(folder, name_pattern, &seen, &search->found);
  if (!find_next(search, found)) {
    find_close(search);
    return nullptr;
  }
  return search;
}

bool find_next(FindHandle handle, FoundFile* found) {
  auto* search = static_cast<Search*>(handle);
  if (search == nullptr || search->next >= search->found.size()) return false;
  *found = search->found[search->next++];
  return true;
}

void find_close(FindHandle handle) { delete static_cast<Search*>(handle); }

}  // namespace plat
