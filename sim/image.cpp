#include "sim/image.h"

#include <sys/mman.h>

#include <cstdlib>
#include <cstring>

#include "platform/platform.h"
#include "platform/standin/strict.h"

namespace sim {

namespace {
u8* pristine = nullptr;
u32 heap_next = heap_base;
u8* at(u32 address) { return reinterpret_cast<u8*>(static_cast<std::uintptr_t>(address)); }
}  // namespace

void image_reset() {
  if (pristine != nullptr) {
    // Open again for the new layout.
    stand_in::sections_clear();
    plat::virtual_protect(at(image_base), heap_end - image_base, plat::PROTECT_RWX, nullptr);
  } else {
    void* image = ::mmap(at(image_base), heap_end - image_base, PROT_READ | PROT_WRITE | PROT_EXEC,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (image != at(image_base)) {
      std::perror("starcraft-sim: cannot map the game image at 0x00400000");
      std::exit(2);
    }
    pristine = new u8[image_end - image_base];
    stand_in::memory_guard_install();
  }
  std::memset(at(image_base), 0, heap_end - image_base);
  std::memset(pristine, 0, image_end - image_base);
  heap_next = heap_base;
}

void image_protect() {
  struct Section {
    u32 begin, end, protection;
  };
  const Section sections[] = {
      {image_base, code_begin, stand_in::PROTECT_READ},             // the headers
      {code_begin, code_end, plat::PROTECT_RX},                     // .text
      {code_end, stand_in_code_begin, stand_in::PROTECT_READ},      // .rdata: the import slots
      {stand_in_code_begin, data_begin, plat::PROTECT_RX},          // the stand-in's system routines
      {data_begin, heap_end, plat::PROTECT_RW},                     // .data and the game's heap
  };
  for (const Section& section : sections) stand_in::protect_section(section.begin, section.end - section.begin, section.protection);
}

void game_write(u32 address, const void* bytes, u32 length) {
  if (address < data_begin)
    stand_in::section_write(address, bytes, length);
  else
    std::memcpy(at(address), bytes, length);
  if (address >= image_base && address + length <= image_end) std::memcpy(pristine + (address - image_base), bytes, length);
}

void game_write_text(u32 address, const std::string& text) { game_write(address, text.c_str(), static_cast<u32>(text.size() + 1)); }

u32 heap_alloc(u32 size) {
  u32 address = heap_next;
  heap_next += (size + 15) & ~15u;
  if (heap_next > heap_end) {
    std::fprintf(stderr, "starcraft-sim: game heap exhausted\n");
    std::exit(2);
  }
  return address;
}

std::vector<ChangedRange> changed_ranges() {
  // A patch often rewrites a byte with its old value (a zero in a displacement, say): changes
  // at most this many unchanged bytes apart are one range.
  constexpr u32 joining_gap = 4;
  const u8* live = at(image_base);
  const u32 size = image_end - image_base;
  std::vector<ChangedRange> ranges;
  for (u32 i = 0; i < size; ++i) {
    if (live[i] == pristine[i]) continue;
    u32 end = i + 1;
    for (u32 next = end; next < size && next - end <= joining_gap; ++next)
      if (live[next] != pristine[next]) end = next + 1;
    ranges.push_back({image_base + i, std::vector<u8>(live + i, live + end)});
    i = end - 1;
  }
  return ranges;
}

}  // namespace sim
