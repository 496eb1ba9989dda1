#include "sim/image.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sim/host.h"

namespace sim {

namespace {
u8* pristine = nullptr;
u32 heap_next = heap_base;
u8* at(u32 address) { return reinterpret_cast<u8*>(static_cast<std::uintptr_t>(address)); }
}  // namespace

void image_reset() {
  if (pristine == nullptr) {
    host::image_map();
    pristine = new u8[image_end - image_base];
  }
  // Open again for the new layout.
  u32 clear_from = host::image_open();
  std::memset(at(clear_from), 0, heap_end - clear_from);
  std::memcpy(pristine, at(image_base), image_end - image_base);
  heap_next = heap_base;
}

void image_protect() {
  struct Section {
    u32 begin, end, protection;
  };
  constexpr u32 read_only = 0x02;
  const Section sections[] = {
      {image_base, code_begin, read_only},               // the headers
      {code_begin, code_end, plat::PROTECT_RX},          // .text
      {code_end, stand_in_code_begin, read_only},        // .rdata: the import slots
      {stand_in_code_begin, data_begin, plat::PROTECT_RX},  // the stand-in's system routines
      {data_begin, heap_end, plat::PROTECT_RW},          // .data and the game's heap
  };
  for (const Section& section : sections) host::image_protect_section(section.begin, section.end, section.protection);
}

void game_write(u32 address, const void* bytes, u32 length) {
  if (address < data_begin)
    host::code_write(address, bytes, length);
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

u32 heap_used() { return heap_next - heap_base; }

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
