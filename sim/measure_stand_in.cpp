// The x86 stand-in's process, as Linux and the stand-in's own system see it: the C library's
// heap, the resident size, the open descriptors (files, sockets, folders) with the stand-in's
// thread handles and snapshots, the kernel's threads, the stand-in's windows, menus and icons.
#include <dirent.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/standin/stand_in.h"
#include "platform/standin/stand_in_gui.h"
#include "sim/measure.h"

namespace sim {

namespace {

// The entries of a folder of /proc/self (but the descriptor that reads it), and how many of
// them are links to sockets.
u32 entries(const char* folder, u32* sockets = nullptr) {
  DIR* dir = ::opendir(folder);
  if (dir == nullptr) return 0;
  char listing[16];
  std::snprintf(listing, sizeof listing, "%d", ::dirfd(dir));
  u32 count = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.' || (sockets != nullptr && std::strcmp(entry->d_name, listing) == 0)) continue;
    ++count;
    if (sockets == nullptr) continue;
    char path[300], target[64] = {};
    std::snprintf(path, sizeof path, "%s/%s", folder, entry->d_name);
    if (::readlink(path, target, sizeof target - 1) > 0 && std::strncmp(target, "socket:", 7) == 0) ++*sockets;
  }
  ::closedir(dir);
  return count;
}

u64 resident_bytes() {
  std::FILE* status = std::fopen("/proc/self/status", "r");
  if (status == nullptr) return 0;
  char line[256];
  unsigned long long kilobytes = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::sscanf(line, "VmRSS: %llu kB", &kilobytes) == 1) break;
  std::fclose(status);
  return kilobytes * 1024;
}

}  // namespace

ProcessMeasures measure_process() {
  ProcessMeasures measures;
  struct mallinfo2 heap = ::mallinfo2();
  measures.heap = heap.uordblks + heap.hblkhd;
  measures.memory = resident_bytes();
  u32 descriptors = entries("/proc/self/fd", &measures.sockets);
  measures.handles = descriptors + stand_in::open_thread_handles() + stand_in::open_module_snapshots();
  measures.threads = entries("/proc/self/task");
  measures.user = stand_in::user_object_count();
  measures.gdi = stand_in::icon_count();
  return measures;
}

}  // namespace sim
