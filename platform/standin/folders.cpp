// Folders of the stand-in: the host's file system under Windows paths, with the hidden and
// system attributes (which the host lacks) kept by the stand-in per path.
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
#include <string>

#include "platform/folders.h"
#include "platform/standin/paths.h"
#include "platform/standin/stand_in.h"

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

struct Search {
  DIR* dir;
  std::string folder;   // host folder with its trailing '/'
  std::string pattern;
};

bool next_match(Search* search, plat::FoundFile* found) {
  while (struct dirent* entry = ::readdir(search->dir)) {
    if (!wildcard_match(search->pattern.c_str(), entry->d_name)) continue;
    std::string host = search->folder + entry->d_name;
    struct stat st{};
    if (::stat(host.c_str(), &st) != 0) continue;
    found->attributes = attributes_of(host, st);
    std::snprintf(found->name, sizeof found->name, "%s", entry->d_name);
    return true;
  }
  return false;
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
  std::string host = stand_in::host_path(path);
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

bool folder_create(const char* path) { return ::mkdir(stand_in::host_path(path).c_str(), 0777) == 0; }

FindHandle find_first(const char* pattern, FoundFile* found) {
  std::string host = stand_in::host_path(pattern);
  std::size_t slash = host.rfind('/');
  std::string folder = slash == std::string::npos ? "./" : host.substr(0, slash + 1);
  auto* search = new (std::nothrow) Search{nullptr, folder, host.substr(slash == std::string::npos ? 0 : slash + 1)};
  if (search == nullptr) return nullptr;
  search->dir = ::opendir(folder.c_str());
  if (search->dir == nullptr || !next_match(search, found)) {
    find_close(search);
    return nullptr;
  }
  return search;
}

bool find_next(FindHandle search, FoundFile* found) {
  return search != nullptr && next_match(static_cast<Search*>(search), found);
}

void find_close(FindHandle handle) {
  auto* search = static_cast<Search*>(handle);
  if (search == nullptr) return;
  if (search->dir != nullptr) ::closedir(search->dir);
  delete search;
}

}  // namespace plat
