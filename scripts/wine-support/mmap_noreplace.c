/* Preloaded into Wine's i386 processes under qemu-i386. qemu-user 7.2 takes MAP_FIXED_NOREPLACE
 * as a mere hint and maps elsewhere when the range is taken; Wine's start-up then reserves the
 * wrong ranges and retries in 64 KB steps (tens of thousands of calls, most of a minute). Here
 * the flag means what the kernel means by it: the mapping lands exactly at the address, or the
 * call fails with EEXIST and nothing stays mapped. */
#define _GNU_SOURCE
#include <errno.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#ifndef MAP_FIXED_NOREPLACE
#define MAP_FIXED_NOREPLACE 0x100000
#endif

static void* map_pages(void* address, size_t length, int protection, int flags, int fd, uint64_t offset) {
  if (offset & 0xFFF) {
    errno = EINVAL;
    return MAP_FAILED;
  }
  long result = syscall(SYS_mmap2, address, length, protection, flags, fd, (unsigned long)(offset >> 12));
  return result == -1 ? MAP_FAILED : (void*)result;
}

static void* map_exactly(void* address, size_t length, int protection, int flags, int fd, uint64_t offset) {
  if (!(flags & MAP_FIXED_NOREPLACE)) return map_pages(address, length, protection, flags, fd, offset);
  void* mapped = map_pages(address, length, protection, flags & ~MAP_FIXED_NOREPLACE, fd, offset);
  if (mapped == MAP_FAILED || mapped == address) return mapped;
  syscall(SYS_munmap, mapped, length);
  errno = EEXIST;
  return MAP_FAILED;
}

void* mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  return map_exactly(address, length, protection, flags, fd, (uint64_t)(uint32_t)offset);
}

void* mmap64(void* address, size_t length, int protection, int flags, int fd, off64_t offset) {
  return map_exactly(address, length, protection, flags, fd, (uint64_t)offset);
}
