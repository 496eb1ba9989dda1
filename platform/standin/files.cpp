// Files of the stand-in: Windows paths on the host file system (platform/standin/paths.h), seen
// through the game's UAC virtualization when a protected drive is set
// (platform/standin/virtualization.h).
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/standin/paths.h"
#include "platform/standin/virtualization.h"

namespace {

bool present(const std::string& host) {
  struct stat st{};
  return ::stat(host.c_str(), &st) == 0;
}

}  // namespace

namespace plat {

std::FILE* file_open(const char* path, const char* mode) {
  std::string host = stand_in::host_path(path);
  bool writes = std::strpbrk(mode, "wa+") != nullptr;
  if (!writes) return std::fopen(stand_in::read_view(host).c_str(), mode);
  // A new file ("x") must be new in the game's view, where the original counts too.
  if (std::strchr(mode, 'x') != nullptr && present(stand_in::read_view(host))) {
    errno = EEXIST;
    return nullptr;
  }
  bool keeps_content = std::strpbrk(mode, "a+") != nullptr;
  return std::fopen(stand_in::write_view(host, keeps_content).c_str(), mode);
}

bool file_exists(const char* path) { return present(stand_in::read_view(stand_in::host_path(path))); }

// Under virtualization only the VirtualStore copy can go (the original is the protected folder's).
bool file_delete(const char* path) {
  std::string host = stand_in::host_path(path);
  if (stand_in::virtualizing() && !stand_in::store_copy_of(host).empty())
    return ::unlink(stand_in::store_copy_of(host).c_str()) == 0;
  return ::unlink(host.c_str()) == 0;
}

}  // namespace plat
