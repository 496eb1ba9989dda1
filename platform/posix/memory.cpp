// Memory services of the stand-in: executable blocks, page protection, and the process
// memory functions, which fail where Windows would (unmapped or no-access pages).
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

#include "platform/platform.h"
#include "platform/posix/stand_in.h"

namespace {

// Guards page_protection and the pipe that probe_readable keeps.
std::mutex memory_mutex;

struct FakeProcess {
  u32 base;
  u32 size;
  bool writable;
  u8* bytes;
};

// Pages whose protection the stand-in changed; unknown pages count as read-write-execute,
// which is how the game image is mapped.
std::map<std::uintptr_t, u32> page_protection;

std::uintptr_t page_size() { return static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)); }

// Any value other than the three named protections becomes PROT_NONE; set_no_access relies on this
// by passing 0.
int host_protection(u32 protection) {
  switch (protection) {
    case plat::PROTECT_RW: return PROT_READ | PROT_WRITE;
    case plat::PROTECT_RX: return PROT_READ | PROT_EXEC;
    case plat::PROTECT_RWX: return PROT_READ | PROT_WRITE | PROT_EXEC;
    default: return PROT_NONE;
  }
}

bool set_protection(std::uintptr_t address, u32 size, u32 protection, u32* old_protection) {
  // Works on whole pages: the start is rounded down, a zero size still covers the page holding
  // address, and the old protection is that of the first page only. Example with 4096-byte pages:
  // address 0x1234 and size 0x2000 cover pages 0x1000, 0x2000 and 0x3000.
  std::uintptr_t first = address & ~(page_size() - 1);
  std::uintptr_t end = address + size;
  if (size == 0) end = address + 1;
  auto found = page_protection.find(first);
  if (old_protection != nullptr) *old_protection = found == page_protection.end() ? plat::PROTECT_RWX : found->second;
  if (::mprotect(reinterpret_cast<void*>(first), end - first, host_protection(protection)) != 0) return false;
  for (std::uintptr_t page = first; page < end; page += page_size()) page_protection[page] = protection;
  return true;
}

// A read probe that cannot fault: the kernel copies from the address into a pipe and
// reports EFAULT for memory the process may not read.
bool probe_readable(const void* address, u32 size) {
  // The pipe is opened once and kept. Each chunk written is read back at once, so the pipe never
  // fills and a write cannot stall. A size of 0 counts as readable.
  static int fds[2] = {-1, -1};
  if (fds[0] < 0 && ::pipe(fds) != 0) return false;
  const char* p = static_cast<const char*>(address);
  char sink[4096];
  while (size > 0) {
    u32 chunk = size < sizeof sink ? size : static_cast<u32>(sizeof sink);
    ssize_t n = ::write(fds[1], p, chunk);
    if (n <= 0) return false;
    if (::read(fds[0], sink, static_cast<std::size_t>(n)) != n) return false;
    p += n;
    size -= static_cast<u32>(n);
  }
  return true;
}

}  // namespace

namespace stand_in {

plat::ProcessHandle create_fake_process(u32 base, u32 size, bool writable) {
  // The trailing () zero-fills the bytes; the caller owns the handle and frees it with
  // destroy_fake_process.
  auto* process = new FakeProcess{base, size, writable, new u8[size]()};
  return process;
}

u8* fake_process_memory(plat::ProcessHandle process) { return static_cast<FakeProcess*>(process)->bytes; }

void destroy_fake_process(plat::ProcessHandle process) {
  auto* fake = static_cast<FakeProcess*>(process);
  delete[] fake->bytes;
  delete fake;
}

void set_no_access(void* address, u32 size, bool no_access) {
  std::lock_guard lock(memory_mutex);
  set_protection(reinterpret_cast<std::uintptr_t>(address), size, no_access ? 0u : plat::PROTECT_RWX, nullptr);
}

}  // namespace stand_in

namespace plat {

void* virtual_alloc_exec(u32 size) {
  void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return block == MAP_FAILED ? nullptr : block;
}

bool virtual_protect(void* address, u32 size, u32 protection, u32* old_protection) {
  std::lock_guard lock(memory_mutex);
  return set_protection(reinterpret_cast<std::uintptr_t>(address), size, protection, old_protection);
}

bool memory_readable(const void* address, u32 size) {
  if (address == nullptr) return false;
  std::lock_guard lock(memory_mutex);
  return probe_readable(address, size);
}

bool read_process_memory(ProcessHandle process, u32 address, void* out, u32 size) {
  // Any handle other than the current process is taken to be a fake process.
  if (process != current_process()) {
    auto* fake = static_cast<FakeProcess*>(process);
    // The test is written so that no sum can wrap. With base 0x400000 and size 0x1000, 16 bytes at
    // 0x400FF0 pass (offset 0xFF0 equals 0x1000 - 0x10), and 17 bytes fail.
    if (address < fake->base || size > fake->size || address - fake->base > fake->size - size) return false;
    std::memcpy(out, fake->bytes + (address - fake->base), size);
    return true;
  }
  const void* source = reinterpret_cast<const void*>(static_cast<std::uintptr_t>(address));
  if (!memory_readable(source, size)) return false;
  std::memcpy(out, source, size);
  return true;
}

bool write_process_memory(ProcessHandle process, u32 address, const void* data, u32 size) {
  if (process != current_process()) {
    auto* fake = static_cast<FakeProcess*>(process);
    if (!fake->writable) return false;
    if (address < fake->base || size > fake->size || address - fake->base > fake->size - size) return false;
    std::memcpy(fake->bytes + (address - fake->base), data, size);
    return true;
  }
  void* target = reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
  if (!memory_readable(target, size)) return false;
  // Like Windows, the write goes through on code pages by lifting their protection.
  {
    std::lock_guard lock(memory_mutex);
    // The pages stay read-write-execute after the copy and are recorded that way, so a later
    // virtual_protect reports RWX as their old protection.
    if (!set_protection(static_cast<std::uintptr_t>(address), size, PROTECT_RWX, nullptr)) return false;
  }
  std::memcpy(target, data, size);
  return true;
}

// A zero size still yields a real block rather than whatever malloc(0) gives.
void* heap_alloc(u32 size) { return std::malloc(size == 0 ? 1 : size); }
void heap_free(void* block) { std::free(block); }

}  // namespace plat
