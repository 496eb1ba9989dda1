// Files of the stand-in: Windows paths on the host file system (platform/standin/paths.h).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "platform/standin/paths.h"

namespace plat {

std::FILE* file_open(const char* path, const char* mode) {
  return std::fopen(stand_in::host_path(path).c_str(), mode);
}

bool file_exists(const char* path) {
  struct stat st{};
  return ::stat(stand_in::host_path(path).c_str(), &st) == 0;
}

bool file_delete(const char* path) {
  return ::unlink(stand_in::host_path(path).c_str()) == 0;
}

}  // namespace plat
