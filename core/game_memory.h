#pragma once
// Game memory seam. Game addresses are 32-bit addresses of the game's process; pointers that
// the game stores are such addresses too. In the plugin (x86 and win32 builds) a game address
// is the host address itself; unit tests shift the whole game address space into a buffer by
// setting game_memory_offset.
#include <cstring>

#include "platform/types.h"

extern std::uintptr_t game_memory_offset;

inline void* game_host(u32 address) { return reinterpret_cast<void*>(game_memory_offset + address); }

inline u32 game_address_of(const void* host) {
  return static_cast<u32>(reinterpret_cast<std::uintptr_t>(host) - game_memory_offset);
}

// The plugin's threads read the game's variables while the game's thread writes them: a
// naturally aligned word is read and written whole, as one relaxed atomic access (a plain move
// on x86), so that no thread sees half a value. Other fields go through memcpy: the game's
// records are packed and their fields unaligned.
template <typename T>
inline constexpr bool game_word = sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4;

template <typename T>
T game_load(u32 address) {
  T value;
  void* host = game_host(address);
  if constexpr (game_word<T>) {
    if (reinterpret_cast<std::uintptr_t>(host) % sizeof(T) == 0) {
      __atomic_load(static_cast<T*>(host), &value, __ATOMIC_RELAXED);
      return value;
    }
  }
  std::memcpy(&value, host, sizeof value);
  return value;
}

template <typename T>
void game_store(u32 address, T value) {
  void* host = game_host(address);
  if constexpr (game_word<T>) {
    if (reinterpret_cast<std::uintptr_t>(host) % sizeof(T) == 0) {
      __atomic_store(static_cast<T*>(host), &value, __ATOMIC_RELAXED);
      return;
    }
  }
  std::memcpy(host, &value, sizeof value);
}

inline char* game_chars(u32 address) { return static_cast<char*>(game_host(address)); }
inline u8* game_bytes(u32 address) { return static_cast<u8*>(game_host(address)); }
