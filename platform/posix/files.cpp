// Files of the stand-in: Windows paths are mapped onto the host file system by turning
// backslashes into slashes (a doubled separator is harmless there).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace {

void host_path(const char* path, char* out, std::size_t size) {
  std::size_t i = 0;
  for (; path[i] != '\0' && i + 1 < size; ++i) out[i] = path[i] == '\\' ? '/' : path[i];
  out[i] = '\0';
}

}  // namespace

namespace plat {

std::FILE* file_open(const char* path, const char* mode) {
  char host[4096];
  host_path(path, host, sizeof host);
  return std::fopen(host, mode);
}

bool file_exists(const char* path) {
  char host[4096];
  host_path(path, host, sizeof host);
  struct stat st{};
  return ::stat(host, &st) == 0;
}

bool file_delete(const char* path) {
  char host[4096];
  host_path(path, host, sizeof host);
  return ::unlink(host) == 0;
}

}  // namespace plat
