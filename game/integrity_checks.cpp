#include "game/integrity_checks.h"

#include <cstring>

#include "core/game_map.h"
#include "core/patch_engine.h"
#include "game/game_stop.h"
#include "state/match_state.h"

namespace {

// Bytes of game code before and after each patch site that the memory check covers: where a
// detour around a hook would go.
constexpr u32 site_surroundings = 32;

bool baseline_taken = false;  // no game has started yet: nothing to compare the surroundings with
u32 surroundings_baseline = 0;

// FNV-1a, 32 bits: cheap, and any changed byte changes it.
constexpr u32 fnv_offset = 2166136261u;
constexpr u32 fnv_prime = 16777619u;

u32 checksum(u32 hash, const u8* bytes, u32 length) {
  for (u32 i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * fnv_prime;
  return hash;
}

bool as_written(const PatchedRange* ranges, u32 count) {
  for (u32 i = 0; i < count; ++i)
    if (ranges[i].written != nullptr && std::memcmp(game_bytes(ranges[i].address), ranges[i].written, ranges[i].length) != 0)
      return false;
  return true;
}

// The game's code around the sites is read from the sites' own ranges widened; the observer
// sites are not among them (they change while games run and are checked on their own).
u32 surroundings_checksum() {
  u32 hash = fnv_offset;
  const PatchedRange* ranges = patched_ranges();
  for (u32 i = 0; i < patched_range_count(); ++i)
    hash = checksum(hash, game_bytes(ranges[i].address - site_surroundings), ranges[i].length + 2 * site_surroundings);
  return hash;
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
  if (baseline_taken) return;
  surroundings_baseline = surroundings_checksum();
  baseline_taken = true;
}

void code_integrity_check() {
  if (!as_written(patched_ranges(), patched_range_count())) stop_game("the plugin's hooks in the game's code were changed");
}

void memory_integrity_check() {
  if (!as_written(plugin_code_ranges(), plugin_code_count())) stop_game("the plugin's code was changed");
  if (baseline_taken && surroundings_checksum() != surroundings_baseline)
    stop_game("the game's code next to the plugin's hooks was changed");
  if (!observer_sites_as_expected()) stop_game("the game's observer code was changed");
}
