// The replay reader of velkor-rwt and the web checker on hostile files: whatever a file
// declares, the parts read stay within what a game writes, the reader never runs past the
// file, and a file it calls whole has every part.
#include "fuzz/fuzz_support.h"
#include "tools/replay_file/replay_facts.h"
#include "tools/replay_file/replay_sections.h"

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (size > 0xFFFFFFFFu) return 0;
  ReplaySections r = read_replay_sections(data, static_cast<u32>(size));
  FUZZ_CHECK(r.end <= size);
  FUZZ_CHECK(!r.has_header || r.header.size() == replay_header_size);
  FUZZ_CHECK(!r.has_names || r.names.size() == replay_names_size);
  FUZZ_CHECK(r.commands.size() <= replay_commands_limit);
  FUZZ_CHECK(r.map.size() <= replay_map_limit);
  if (r.fault == ReplayFault::none) FUZZ_CHECK(r.has_header && r.has_commands && r.has_map);
  if (r.fault == ReplayFault::not_replay) FUZZ_CHECK(r.format == ReplayFormat::unknown && !r.has_header);
  ReplayFacts facts{};
  FUZZ_CHECK(replay_facts(r, &facts) == r.has_header);
  FUZZ_CHECK(facts.players.size() <= 12);
  for (const ReplayPlayer& player : facts.players) FUZZ_CHECK(player.name.size() <= 96);
  return 0;
}
