/* Preloaded into Wine's server. The server reads and writes a process's memory with ptrace's
 * PEEKDATA and POKEDATA (or through /proc/PID/mem) at the process's own addresses; a process that qemu-i386 runs keeps its memory
 * at those addresses plus the emulator's guest base (VELKOR_QEMU_GUEST_BASE, which the loader
 * wrapper gives qemu), so without this ReadProcessMemory and WriteProcessMemory, and what Wine
 * builds on them (PSAPI's and Tool Help's module walks), reach the wrong bytes. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ptrace.h>
#include <sys/types.h>
#include <unistd.h>

enum { tracked_fds = 4096 };
static unsigned char emulated[tracked_fds]; /* the server is single-threaded */

static unsigned long guest_base(void) {
  const char* value = getenv("VELKOR_QEMU_GUEST_BASE");
  return value != NULL ? strtoul(value, NULL, 0) : 0;
}

/* Whether qemu-i386 runs the process. */
static int emulated_process(unsigned pid) {
  char link[64], exe[4096];
  snprintf(link, sizeof link, "/proc/%u/exe", pid);
  ssize_t length = readlink(link, exe, sizeof exe - 1);
  if (length <= 0) return 0;
  exe[length] = '\0';
  const char* name = strrchr(exe, '/');
  return strncmp(name != NULL ? name + 1 : exe, "qemu-i386", 9) == 0;
}

/* Whether path is /proc/PID/mem of such a process. */
static int emulated_memory(const char* path) {
  unsigned pid = 0;
  int end = 0;
  if (sscanf(path, "/proc/%u/mem%n", &pid, &end) != 1 || path[end] != '\0') return 0;
  return emulated_process(pid);
}

long ptrace(enum __ptrace_request request, ...) {
  static long (*real)(enum __ptrace_request, ...);
  if (real == NULL) real = (long (*)(enum __ptrace_request, ...))dlsym(RTLD_NEXT, "ptrace");
  va_list args;
  va_start(args, request);
  pid_t pid = va_arg(args, pid_t);
  char* address = va_arg(args, char*);
  void* data = va_arg(args, void*);
  va_end(args);
  int memory = request == PTRACE_PEEKDATA || request == PTRACE_PEEKTEXT || request == PTRACE_POKEDATA ||
               request == PTRACE_POKETEXT;
  if (memory && emulated_process((unsigned)pid)) address += guest_base();
  return real(request, pid, address, data);
}

static int note(int fd, const char* path) {
  if (fd >= 0 && fd < tracked_fds) emulated[fd] = (unsigned char)emulated_memory(path);
  return fd;
}

static off_t shifted(int fd, off_t offset) {
  return fd >= 0 && fd < tracked_fds && emulated[fd] ? offset + (off_t)guest_base() : offset;
}

int open(const char* path, int flags, ...) {
  static int (*real)(const char*, int, ...);
  if (real == NULL) real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  return note(real(path, flags, mode), path);
}

int open64(const char* path, int flags, ...) {
  static int (*real)(const char*, int, ...);
  if (real == NULL) real = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open64");
  va_list args;
  va_start(args, flags);
  mode_t mode = (flags & (O_CREAT | O_TMPFILE)) ? va_arg(args, mode_t) : 0;
  va_end(args);
  return note(real(path, flags, mode), path);
}

int close(int fd) {
  static int (*real)(int);
  if (real == NULL) real = (int (*)(int))dlsym(RTLD_NEXT, "close");
  if (fd >= 0 && fd < tracked_fds) emulated[fd] = 0;
  return real(fd);
}

ssize_t pread(int fd, void* buffer, size_t size, off_t offset) {
  static ssize_t (*real)(int, void*, size_t, off_t);
  if (real == NULL) real = (ssize_t (*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread");
  return real(fd, buffer, size, shifted(fd, offset));
}

ssize_t pread64(int fd, void* buffer, size_t size, off_t offset) { return pread(fd, buffer, size, offset); }

ssize_t pwrite(int fd, const void* buffer, size_t size, off_t offset) {
  static ssize_t (*real)(int, const void*, size_t, off_t);
  if (real == NULL) real = (ssize_t (*)(int, const void*, size_t, off_t))dlsym(RTLD_NEXT, "pwrite");
  return real(fd, buffer, size, shifted(fd, offset));
}

ssize_t pwrite64(int fd, const void* buffer, size_t size, off_t offset) { return pwrite(fd, buffer, size, offset); }
