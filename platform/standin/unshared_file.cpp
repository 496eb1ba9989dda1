// The stand-in keeps the Windows rule that matters to its callers: a file that this process
// already has open elsewhere is not opened again without sharing (the sharing violation).
#include "platform/unshared_file.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>

#include "platform/platform.h"

namespace {

// Whether a descriptor of this process other than own refers to the same file.
bool open_elsewhere(int own) {
  struct stat mine {};
  if (::fstat(own, &mine) != 0) return false;
  DIR* descriptors = ::opendir("/proc/self/fd");
  if (descriptors == nullptr) return false;
  bool found = false;
  int listing = ::dirfd(descriptors);
  while (dirent* entry = ::readdir(descriptors)) {
    char* end = nullptr;
    long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0' || fd == own || fd == listing) continue;
    struct stat other {};
    if (::fstat(static_cast<int>(fd), &other) == 0 && other.st_dev == mine.st_dev && other.st_ino == mine.st_ino)
      found = true;
  }
  ::closedir(descriptors);
  return found;
}

}  // namespace

namespace plat {

std::FILE* file_open_unshared(const char* path, bool* in_use) {
  *in_use = false;
  std::FILE* file = file_open(path, "r+b");
  if (file != nullptr && open_elsewhere(::fileno(file))) {
    std::fclose(file);
    errno = EBUSY;
    *in_use = true;
    return nullptr;
  }
  return file;
}

}  // namespace plat
