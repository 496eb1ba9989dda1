// The stricter stand-in with the plugin: the bytes of every hook site as the decoder and Zydis
// read them, the game's relative calls at sites inside routines still reaching their targets
// through the plugin's trampolines and stubs, and the section protections the plugin lives with.
#include <algorithm>
#include <cstring>
#include <thread>

#include "core/game_map.h"
#include "core/instruction_decoder.h"
#include "core/print.h"
#include "core/x86/hook_list.h"
#include "platform/standin/strict.h"
#include "sim/image.h"
#include "sim/online.h"
#include "sim/routines.h"
#include "sim/world.h"
#include "tests/core/zydis_reference.h"
#include "tests/sim/sim_fixture.h"

namespace {

using sim::RoutineId;

struct Site {
  const char* name;
  u32 address;
  u32 length;
};

// Every place the plugin writes over the game's code, with the bytes it displaces or replaces.
std::vector<Site> sites() {
  std::vector<Site> all;
  for (const sim::RoutineInfo& info : sim::routine_table())
    if (info.displaced != 0) all.push_back({info.name, info.address, info.displaced});
  all.push_back({"command recorded, up to its continuation", game::command_recorded_site.address,
                 game::command_recorded_continue.address - game::command_recorded_site.address});
  all.push_back({"nop patch", game::nop_patch_site.address, 2});
  all.push_back({"chat compare", game::chat_compare_site.address, 4});
  all.push_back({"status jump", game::status_jump_site.address, 2});
  all.push_back({"game start nops", game::game_start_nop_site.address, 2});
  for (const game::ObserverSite& site : game::observer_sites) all.push_back({"observer", site.address, site.length});
  return all;
}

class StrictSites : public SimTest {};

TEST_F(StrictSites, EveryHookSiteDecodesAsZydisReadsItAndEndsOnAnInstruction) {
  u32 relative_sites = 0;
  for (const Site& site : sites()) {
    SCOPED_TRACE(site.name);
    const u8* code = game_bytes(site.address);
    u32 at = 0;
    bool relative = false;
    while (at < site.length) {
      // The decoder sees the site's bytes only; Zydis sees what follows too.
      const Instruction ours = decode_instruction(code + at, site.length - at);
      const ReferenceInstruction reference = reference_decode(code + at, 15, site.address + at);
      ASSERT_TRUE(reference.valid);
      ASSERT_EQ(ours.length, reference.length) << "at +" << at;
      EXPECT_EQ(ours.relative != Relative::none, reference.relative);
      relative = relative || reference.relative;
      at += ours.length;
    }
    EXPECT_EQ(at, site.length) << "the site ends on an instruction boundary";
    if (relative) ++relative_sites;
  }
  // The sites inside routines and the command-recording site hold relative calls (the observer
  // sites their conditional jumps).
  EXPECT_GE(relative_sites, 3u + 15u);
}

TEST_F(StrictSites, TheGamesCodeIsReadExecuteAndItsDataReadWrite) {
  u32 old_protection = 0;
  EXPECT_TRUE(plat::virtual_protect(game_bytes(game::game_frame.address), 1, plat::PROTECT_RWX, &old_protection));
  EXPECT_EQ(old_protection, plat::PROTECT_RX);
  plat::virtual_protect(game_bytes(game::game_frame.address), 1, old_protection, &old_protection);
  EXPECT_EQ(old_protection, plat::PROTECT_RWX);
  // Code made writable counts as written: the processor is told, as after any code write.
  plat::instruction_cache_flush(plat::current_process(), game::game_frame.address, 1);
  EXPECT_TRUE(plat::virtual_protect(game_bytes(game::game_state.address), 4, plat::PROTECT_RW, &old_protection));
  EXPECT_EQ(old_protection, plat::PROTECT_RW);
  EXPECT_TRUE(plat::virtual_protect(game_bytes(game::import_load_library), 4, plat::PROTECT_RW, &old_protection));
  EXPECT_EQ(old_protection, stand_in::PROTECT_READ);
  plat::virtual_protect(game_bytes(game::import_load_library), 4, old_protection, &old_protection);

  // A write straight into code is let through and reported once.
  output.clear();
  const u32 site = game::nop_patch_site.address;
  *reinterpret_cast<volatile u8*>(game_bytes(site)) = 0x90;
  stand_in::faults_drain();
  ASSERT_EQ(output.size(), 1u);
  EXPECT_EQ(output[0], "fault write into the game's code at 0x004F226F without a protection change");
  EXPECT_EQ(game_load<u8>(site), 0x90);
  // The page is guarded again.
  *reinterpret_cast<volatile u8*>(game_bytes(site + 1)) = 0x90;
  stand_in::faults_drain();
  EXPECT_EQ(output.size(), 2u);
  output.clear();
}

class StrictHooks : public SimInGameTest {};

TEST_F(StrictHooks, ARelativeCallInsideARoutineReachesItsTargetThroughTheTrampoline) {
  // 0x004E462A: CALL status_refresh, displaced by the hook; the handler runs the trampoline.
  u32 return_address = 0;
  sim::routine_behaviour(RoutineId::status_refresh,
                         [&](sim::RoutineCall& seen) { return_address = game_load<u32>(seen.entry_esp); });
  sim::GameCall call = sim::call_routine(game::game_status_end.address, {}, {}, 0, "status end");
  EXPECT_EQ(sim::routine_call_count(RoutineId::status_refresh), 1u) << "the displaced call reached its target once";
  EXPECT_EQ(return_address, hook_slot_status_end + 5) << "called from the trampoline";
  EXPECT_EQ(sim::routine_call_count(RoutineId::status_end), 1u) << "and the routine went on behind the site";
  EXPECT_EQ(call.popped(), 0u);

  // The trampoline holds the call, moved: E8 with a displacement that still lands on the target.
  const u8* trampoline = game_bytes(hook_slot_status_end);
  EXPECT_EQ(trampoline[0], 0xE8);
  u32 displacement;
  std::memcpy(&displacement, trampoline + 1, 4);
  EXPECT_EQ(hook_slot_status_end + 5 + displacement, sim::routine_info(RoutineId::status_refresh).address);
  EXPECT_EQ(trampoline[5], 0xE9);
}

TEST_F(StrictHooks, TheCommandRecordingStubMovesTheGamesCall) {
  std::vector<u8> block(0x20, 0);
  u32 record = sim::heap_alloc(0x20);
  sim::game_write(record, block.data(), 0x20);
  sim::game_write_value<u32>(record + 0x0C, 77);
  sim::game_write_value<u32>(record + 0x18, 88);
  u32 command = sim::heap_alloc(4);
  sim::game_write_value<u32>(command, 0x00003409);
  sim::call_routine(game::command_recorded_site.address, {{sim::EBX, command}, {sim::ESI, record}}, {}, 0, "recording");
  const sim::RoutineCall seen = sim::routine_calls(RoutineId::command_recorded).back();
  EXPECT_EQ(seen.eax, 77u);
  EXPECT_EQ(seen.ecx, 88u);
  EXPECT_EQ(seen.edx, 0u);  // CDQ
}

class StrictMessages : public SimTest {};

// Adding to the Battle.net list sends a message to the game's thread: the plugin's other
// threads hand their lines over and go on, and the game's thread adds them, in order, when its
// loop next takes its messages. (A sending thread would wait here until the stand-in's time-out
// and fail the test with a fault line.)
TEST_F(StrictMessages, LinesOfOtherThreadsReachTheBattleNetListOnTheGamesThread) {
  sim::chat_screen(true);
  ASSERT_TRUE(load_plugin());
  ASSERT_TRUE(sim::wait_for_output("Scanning for open Battle.Net connections...", 20));
  std::thread([] {
    chat_print(PRINT_INFO, "one");
    chat_print(PRINT_INFO, "two");
  }).join();
  EXPECT_FALSE(output_has("bnet one"));
  sim::pass_frames(1);
  auto one = std::find(output.begin(), output.end(), "bnet one");
  ASSERT_NE(one, output.end());
  EXPECT_NE(std::find(one, output.end(), "bnet two"), output.end());
}

}  // namespace
