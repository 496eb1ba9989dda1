#include "game/integrity_checks.h"

#include <cstring>

#include "core/game_map.h"
#include "core/patch_engine.h"
#include "game/game_stop.h"
#include "game/match_state.h"

namespace {

// Bytes of game code before and after each patch site that the memory check covers: where a
// detour around a hook would go.
constexpr u32 site_surroundings = 32;

bool baseline_taken = false;  // no game has started yet: nothing to compare with
u32 patched_baseline = 0;
u32 memory_baseline = 0;

// FNV-1a, 32 bits: cheap, and any changed byte changes it.
constexpr u32 fnv_offset = 2166136261u;
constexpr u32 fnv_prime = 16777619u;

u32 checksum(u32 hash, const u8* bytes, u32 length) {
  for (u32 i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * fnv_prime;
  return hash;
}

u32 checksum_of(u32 hash, const PatchedRange* ranges, u32 count, u32 margin) {
  for (u32 i = 0; i < count; ++i) {
    u32 begin = ranges[i].address - margin;
    hash = checksum(hash, game_bytes(begin), ranges[i].length + 2 * margin);
  }
  return hash;
}

u32 patched_code_checksum() { return checksum_of(fnv_offset, patched_ranges(), patched_range_count(), 0); }

// The game's code around the sites is read from the sites' own ranges widened; the observer
// sites are not among them (they change while games run and are checked on their own).
u32 memory_checksum() {
  u32 hash = checksum_of(fnv_offset, plugin_code_ranges(), plugin_code_count(), 0);
  return checksum_of(hash, patched_ranges(), patched_range_count(), site_surroundings);
}

bool observer_sites_as_expected() {
  for (const game::ObserverSite& site : game::observer_sites) {
    const u8* expected = match.observer_mode_on != 0 ? site.observer_bytes : site.game_bytes;
    if (std::memcmp(game_bytes(site.address), expected, site.length) != 0) return false;
  }
  return true;
}

}  // namespace

void integrity_baseline() {
  patched_baseline = patched_code_checksum();
  memory_baseline = memory_checksum();
  baseline_taken = true;
}

void code_integrity_check() {
  if (baseline_taken && patched_code_checksum() != patched_baseline)
    stop_game("the plugin's hooks in the game's code were changed");
}

void memory_integrity_check() {
  if (!baseline_taken) return;
  if (memory_checksum() != memory_baseline) stop_game("the game's code next to the plugin's hooks was changed");
  if (!observer_sites_as_expected()) stop_game("the game's observer code was changed");
}
