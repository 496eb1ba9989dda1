#pragma once
// The game's image at 0x00400000-0x00700000, and beside it a pristine copy that follows the
// game's own writes, so that every byte the plugin (or a poke) changed can be listed.
#include <string>
#include <vector>

#include "platform/types.h"

namespace sim {

inline constexpr u32 image_base = 0x00400000;
inline constexpr u32 image_end = 0x00700000;
// Game-side records (chat box, units, texts) live beside the image.
inline constexpr u32 heap_base = 0x00700000;
inline constexpr u32 heap_end = 0x00800000;

// The sections of the image: the game's code (as in core/game_map.h), its read-only data with
// the import slots, a page of the stand-in's own system routines, its data.
inline constexpr u32 code_begin = 0x00401000;
inline constexpr u32 code_end = 0x004FD000;
inline constexpr u32 stand_in_code_begin = 0x004FE000;
inline constexpr u32 data_begin = 0x00500000;

// Maps the image and the heap (once per process) and clears both, writable.
void image_reset();
// Gives the image the protections of its sections (code read-execute, data read-write); a
// write into code without a protection change is then a fault.
void image_protect();
// The game writes its own memory (also its code, by lifting the protection for the write): the
// pristine copy follows.
void game_write(u32 address, const void* bytes, u32 length);
template <typename T>
void game_write_value(u32 address, T value) {
  game_write(address, &value, sizeof value);
}
void game_write_text(u32 address, const std::string& text);
// A block of the game's heap.
u32 heap_alloc(u32 size);
// The bytes of the game's heap handed out so far (it never takes any back).
u32 heap_used();

struct ChangedRange {
  u32 address;
  std::vector<u8> bytes;
};
std::vector<ChangedRange> changed_ranges();

}  // namespace sim
