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

// Maps the image and the heap (once per process) and clears both.
void image_reset();
// The game writes its own memory: the pristine copy follows.
void game_write(u32 address, const void* bytes, u32 length);
template <typename T>
void game_write_value(u32 address, T value) {
  game_write(address, &value, sizeof value);
}
void game_write_text(u32 address, const std::string& text);
// A block of the game's heap.
u32 heap_alloc(u32 size);

struct ChangedRange {
  u32 address;
  std::vector<u8> bytes;
};
std::vector<ChangedRange> changed_ranges();

}  // namespace sim
