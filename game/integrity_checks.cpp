#include "game/integrity_checks.h"

#include <cstdio>

#include "core/game_map.h"
#include "core/patch_engine.h"
#include "game/game_stop.h"

namespace {

bool baseline_taken = false;  // no game has started yet: nothing to compare with
u32 patched_baseline = 0;
u32 code_baseline = 0;

// FNV-1a, 32 bits: cheap, and any changed byte changes it.
constexpr u32 fnv_offset = 2166136261u;
constexpr u32 fnv_prime = 16777619u;

u32 checksum(u32 hash, const u8* bytes, u32 length) {
  for (u32 i = 0; i < length; ++i) hash = (hash ^ bytes[i]) * fnv_prime;
  return hash;
}

u32 patched_code_checksum() {
  u32 hash = fnv_offset;
  const PatchedRange* ranges = patched_ranges();
  for (u32 i = 0; i < patched_range_count(); ++i) hash = checksum(hash, game_bytes(ranges[i].address), ranges[i].length);
  return hash;
}

// The code section in pieces between the places the plugin itself changes during games.
u32 game_code_checksum() {
  struct Hole {
    u32 address, length;
  };
  Hole holes[sizeof game::observer_sites / sizeof game::observer_sites[0] + 1];
  u32 hole_count = 0;
  for (const game::ObserverSite& site : game::observer_sites) holes[hole_count++] = {site.address, site.length};
  holes[hole_count++] = {game::game_start_nop_site.address, 2};

  u32 hash = fnv_offset;
  u32 at = game::code_begin;
  while (at < game::code_end) {
    u32 next_hole = game::code_end;
    u32 hole_length = 0;
    for (u32 i = 0; i < hole_count; ++i) {
      if (holes[i].address >= at && holes[i].address < next_hole) {
        next_hole = holes[i].address;
        hole_length = holes[i].length;
      }
    }
    hash = checksum(hash, game_bytes(at), next_hole - at);
    at = next_hole + hole_length;
  }
  return hash;
}

}  // namespace

void integrity_baseline() {
  patched_baseline = patched_code_checksum();
  code_baseline = game_code_checksum();
  baseline_taken = true;
}

void code_integrity_check() {
  if (baseline_taken && patched_code_checksum() != patched_baseline) stop_game("the plugin's hooks in the game's code were changed");
}

void memory_integrity_check() {
  if (baseline_taken && game_code_checksum() != code_baseline) stop_game("the game's code was changed during the game");
}
