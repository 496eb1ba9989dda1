// Memory services of the stand-in: executable blocks, page protection, and the process
// memory functions, which fail where Windows would (unmapped or no-access pages).
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/strict.h"

namespace {

std::mutex memory_mutex;

struct FakeProcess {
  u32 base;
  u32 size;
  bool writable;
  u8* bytes;
  bool unflushed = false;  // written since the last FlushInstructionCache
  bool terminated = false;
  u32 exit_code = 0;
};

// Pages whose protection the stand-in set (sections, virtual_protect); unknown pages count as
// read-write-execute.
std::map<std::uintptr_t, u32> page_protection;

// The sections of an image, for the signal handler: fixed slots written before the guard can
// fire, read without a lock.
struct Section {
  std::atomic<u32> begin{0}, end{0}, protection{0};
};
Section sections[8];
std::atomic<u32> section_count{0};

// The page size, read before the handler may need it (sysconf is no signal-safe call).
std::atomic<std::uintptr_t> guard_page_size{4096};

// Code pages (of the image's executable sections and of code_alloc blocks); those written
// through virtual_protect or write_process_memory and not yet flushed (FlushInstructionCache);
// and the pages already reported, so that each is told once.
std::set<std::uintptr_t> code_pages;
std::set<std::uintptr_t> unflushed_pages;
std::set<std::uintptr_t> reported_pages;

// Writes into sections that the handler let through, until faults_drain reports them.
std::atomic<u32> guarded_writes[64];
std::atomic<u32> guarded_write_count{0};

std::uintptr_t page_size() { return static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE)); }

int host_protection(u32 protection) {
  switch (protection) {
    case plat::PROTECT_RW: return PROT_READ | PROT_WRITE;
    case plat::PROTECT_RX: return PROT_READ | PROT_EXEC;
    case plat::PROTECT_RWX: return PROT_READ | PROT_WRITE | PROT_EXEC;
    case stand_in::PROTECT_READ: return PROT_READ;
    default: return PROT_NONE;
  }
}

// Calls each(page) for every page of the range (its first for an empty range).
template <typename Each>
void for_each_page(std::uintptr_t address, u32 size, Each each) {
  for (std::uintptr_t page = address & ~(page_size() - 1); page < address + (size == 0 ? 1 : size); page += page_size())
    each(page);
}

bool set_protection(std::uintptr_t address, u32 size, u32 protection, u32* old_protection) {
  std::uintptr_t first = address & ~(page_size() - 1);
  std::uintptr_t end = address + size;
  if (size == 0) end = address + 1;
  auto found = page_protection.find(first);
  if (old_protection != nullptr) *old_protection = found == page_protection.end() ? plat::PROTECT_RWX : found->second;
  if (::mprotect(reinterpret_cast<void*>(first), end - first, host_protection(protection)) != 0) return false;
  for_each_page(address, size, [protection](std::uintptr_t page) { page_protection[page] = protection; });
  return true;
}

bool writable(u32 protection) { return protection == plat::PROTECT_RW || protection == plat::PROTECT_RWX; }
bool executable(u32 protection) { return protection == plat::PROTECT_RX || protection == plat::PROTECT_RWX; }

void code_pages_add(std::uintptr_t address, u32 size) {
  for_each_page(address, size, [](std::uintptr_t page) { code_pages.insert(page); });
}

// The code pages of a range about to be written wait for a flush. The lock must be held.
void code_write_note(std::uintptr_t address, u32 size) {
  for_each_page(address, size, [](std::uintptr_t page) {
    if (code_pages.count(page) != 0) unflushed_pages.insert(page);
  });
}

void code_flush_locked(std::uintptr_t address, u32 size) {
  for_each_page(address, size, [](std::uintptr_t page) { unflushed_pages.erase(page); });
}

// Code written and not flushed, and code left writable and executable: each page told once.
void code_faults_report() {
  std::vector<std::pair<std::uintptr_t, bool>> faults;  // the page, and whether it was left writable
  {
    std::lock_guard lock(memory_mutex);
    for (std::uintptr_t page : unflushed_pages)
      if (!writable(page_protection[page]) && reported_pages.insert(page).second) faults.emplace_back(page, false);
    for (std::uintptr_t page : code_pages)
      if (page_protection[page] == plat::PROTECT_RWX && reported_pages.insert(page).second) faults.emplace_back(page, true);
  }
  for (const auto& [page, left_writable] : faults) {
    char text[96];
    if (left_writable)
      std::snprintf(text, sizeof text, "code at 0x%08lX left writable and executable", static_cast<unsigned long>(page));
    else
      std::snprintf(text, sizeof text, "code written at 0x%08lX without FlushInstructionCache", static_cast<unsigned long>(page));
    stand_in::report_fault(text);
  }
}

const Section* section_of(std::uintptr_t address) {
  u32 count = section_count.load();
  for (u32 i = 0; i < count && i < std::size(sections); ++i)
    if (address >= sections[i].begin.load() && address < sections[i].end.load()) return &sections[i];
  return nullptr;
}

// A write into a section without write access: let it through and note it. Anything else
// crashes as it would without the handler.
void guard_handler(int, siginfo_t* info, void*) {
  auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const Section* section = section_of(address);
  if (section == nullptr || writable(section->protection.load()) || section->protection.load() == 0) {
    ::signal(SIGSEGV, SIG_DFL);
    return;
  }
  u32 slot = guarded_write_count.fetch_add(1);
  if (slot < std::size(guarded_writes)) guarded_writes[slot].store(static_cast<u32>(address));
  const std::uintptr_t size = guard_page_size.load();
  std::uintptr_t page = address & ~(size - 1);
  if (::mprotect(reinterpret_cast<void*>(page), static_cast<std::size_t>(size), PROT_READ | PROT_WRITE | PROT_EXEC) != 0)
    ::signal(SIGSEGV, SIG_DFL);
}

// A read probe that cannot fault: the kernel copies from the address into a pipe and
// reports EFAULT for memory the process may not read.
bool probe_readable(const void* address, u32 size) {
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
  auto* process = new FakeProcess{base, size, writable, new u8[size]()};
  return process;
}

u8* fake_process_memory(plat::ProcessHandle process) { return static_cast<FakeProcess*>(process)->bytes; }
bool fake_process_unflushed(plat::ProcessHandle process) { return static_cast<FakeProcess*>(process)->unflushed; }

bool fake_process_terminate(plat::ProcessHandle process, u32 code) {
  auto* fake = static_cast<FakeProcess*>(process);
  if (fake->terminated) return false;  // Windows: access denied once the process is gone
  fake->terminated = true;
  fake->exit_code = code;
  return true;
}

bool fake_process_ended(plat::ProcessHandle process, u32* code) {
  auto* fake = static_cast<FakeProcess*>(process);
  if (fake->terminated) *code = fake->exit_code;
  return fake->terminated;
}

void destroy_fake_process(plat::ProcessHandle process) {
  auto* fake = static_cast<FakeProcess*>(process);
  delete[] fake->bytes;
  delete fake;
}

std::atomic<void (*)(const void*)> heap_free_watch{nullptr};

void set_heap_free_watch(void (*watch)(const void* block)) { heap_free_watch = watch; }

void set_no_access(void* address, u32 size, bool no_access) {
  std::lock_guard lock(memory_mutex);
  auto at = reinterpret_cast<std::uintptr_t>(address);
  const Section* section = section_of(at);
  u32 normal = section != nullptr ? section->protection.load() : plat::PROTECT_RWX;
  set_protection(at, size, no_access ? 0u : normal, nullptr);
  if (section == nullptr && !no_access)  // unknown to the stand-in again, as before
    for_each_page(at, size, [](std::uintptr_t page) { page_protection.erase(page); });
}

void protect_section(u32 address, u32 size, u32 protection) {
  std::lock_guard lock(memory_mutex);
  u32 slot = section_count.load();
  if (slot < std::size(sections)) {
    sections[slot].begin.store(address);
    sections[slot].end.store(address + size);
    sections[slot].protection.store(protection);
    section_count.store(slot + 1);
  }
  if (executable(protection)) code_pages_add(address, size);
  set_protection(address, size, protection, nullptr);
}

void sections_clear() {
  std::lock_guard lock(memory_mutex);
  section_count.store(0);
  code_pages.clear();
  unflushed_pages.clear();
  reported_pages.clear();
}

void memory_guard_install() {
  guard_page_size.store(page_size());
  struct sigaction action {};
  action.sa_sigaction = guard_handler;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGSEGV, &action, nullptr);
}

void section_write(u32 address, const void* bytes, u32 length) {
  if (length == 0) return;
  void* at = reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
  std::lock_guard lock(memory_mutex);
  u32 old_protection = 0;
  set_protection(address, length, plat::PROTECT_RWX, &old_protection);
  std::memcpy(at, bytes, length);
  // Each page goes back to what it was (a write may cross into another section).
  std::uintptr_t first = address & ~(page_size() - 1);
  for (std::uintptr_t page = first; page < address + length; page += page_size()) {
    const Section* section = section_of(page);
    set_protection(page, 1, section != nullptr ? section->protection.load() : old_protection, nullptr);
  }
}

void faults_drain() {
  code_faults_report();
  u32 count = guarded_write_count.exchange(0);
  for (u32 i = 0; i < count && i < std::size(guarded_writes); ++i) {
    u32 address = guarded_writes[i].load();
    char text[96];
    std::snprintf(text, sizeof text, "write into the game's code at 0x%08X without a protection change", address);
    report_fault(text);
    std::lock_guard lock(memory_mutex);
    if (const Section* section = section_of(address)) set_protection(address, 1, section->protection.load(), nullptr);
  }
}

}  // namespace stand_in

namespace plat {

void* code_alloc(u32 size) {
  void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) return nullptr;
  std::lock_guard lock(memory_mutex);
  set_protection(reinterpret_cast<std::uintptr_t>(block), size, PROTECT_RW, nullptr);
  code_pages_add(reinterpret_cast<std::uintptr_t>(block), size);
  return block;
}

bool code_seal(void* block, u32 size) {
  std::lock_guard lock(memory_mutex);
  auto address = reinterpret_cast<std::uintptr_t>(block);
  if (!set_protection(address, size, PROTECT_RX, nullptr)) return false;
  code_flush_locked(address, size);
  return true;
}

bool instruction_cache_flush(ProcessHandle process, u32 address, u32 size) {
  if (process != current_process()) {
    static_cast<FakeProcess*>(process)->unflushed = false;
    return true;
  }
  std::lock_guard lock(memory_mutex);
  code_flush_locked(address, size);
  return true;
}

bool virtual_protect(void* address, u32 size, u32 protection, u32* old_protection) {
  std::lock_guard lock(memory_mutex);
  // Code made writable is taken to be written.
  if (writable(protection)) code_write_note(reinterpret_cast<std::uintptr_t>(address), size);
  return set_protection(reinterpret_cast<std::uintptr_t>(address), size, protection, old_protection);
}

bool memory_readable(const void* address, u32 size) {
  if (address == nullptr) return false;
  std::lock_guard lock(memory_mutex);
  return probe_readable(address, size);
}

bool read_process_memory(ProcessHandle process, u32 address, void* out, u32 size) {
  if (process != current_process()) {
    auto* fake = static_cast<FakeProcess*>(process);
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
    fake->unflushed = true;
    return true;
  }
  void* target = reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
  if (!memory_readable(target, size)) return false;
  // Like Windows, the write goes through on code pages by lifting their protection for it.
  std::lock_guard lock(memory_mutex);
  code_write_note(static_cast<std::uintptr_t>(address), size);
  u32 old_protection = 0;
  if (!set_protection(static_cast<std::uintptr_t>(address), size, PROTECT_RWX, &old_protection)) return false;
  std::memcpy(target, data, size);
  set_protection(static_cast<std::uintptr_t>(address), size, old_protection, nullptr);
  return true;
}

void* heap_alloc(u32 size) { return std::malloc(size == 0 ? 1 : size); }
void heap_free(void* block) {
  if (auto watch = stand_in::heap_free_watch.load(); watch != nullptr && block != nullptr) watch(block);
  std::free(block);
}

}  // namespace plat
