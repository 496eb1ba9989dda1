// Every hook point of the plugin, proven on real i386 code at the game's addresses: the game's
// caller passes its registers and arguments, the plugin's thunk and handler run, and the
// stand-in's routine must see exactly what the caller passed (or what the displaced instructions
// make of it) and return to the caller as its convention says.
#include <cstring>
#include <map>

#include "core/game_map.h"
#include "core/plugin_state.h"
#include "core/x86/hook_frame.h"
#include "core/x86/hook_list.h"
#include "platform/standin/stand_in.h"
#include "sim/image.h"
#include "sim/routines.h"
#include "tests/sim/sim_fixture.h"

namespace {

using sim::RoutineId;
// Register indexes used for the sentinel, expected and got arrays, which must all keep this order
// from EAX to EBP.
enum { EAX = sim::EAX, EBX = sim::EBX, ECX = sim::ECX, EDX = sim::EDX, ESI = sim::ESI, EDI = sim::EDI, EBP = sim::EBP };

// One distinct value per register in the enum's order, so any register a hook disturbs stands out
// from its sentinel.
constexpr u32 sentinel[] = {0xA0A0A0A0, 0xB0B0B0B0, 0xC0C0C0C0, 0xD0D0D0D0, 0x50505050, 0xD1D1D1D1, 0xE0E0E0E0};

// Allocates one byte more than the text so that its NUL fits, and returns the text's game address.
u32 game_text(const std::string& text) {
  u32 address = sim::heap_alloc(static_cast<u32>(text.size() + 1));
  sim::game_write_text(address, text);
  return address;
}

// Copies the bytes into a fresh game-heap block and returns its game address.
u32 game_block(std::vector<u8> bytes) {
  u32 address = sim::heap_alloc(static_cast<u32>(bytes.size()));
  sim::game_write(address, bytes.data(), static_cast<u32>(bytes.size()));
  return address;
}

// One hook point's call: the registers and arguments the caller passes, plus the registers the
// routine is expected to see changed.
struct HookCase {
  const char* name;
  RoutineId routine;
  std::map<int, u32> registers;  // what the caller sets; the rest hold sentinels
  std::vector<u32> args;
  std::map<int, u32> seen;       // registers the routine sees differently, and why (below)
};

class HookPoints : public SimInGameTest {};

// For each trampoline hook, the slot is set and differs from the routine, and the routine now
// starts with 0xE9, a JMP rel32.
TEST_F(HookPoints, EveryTrampolineSlotLeadsAwayFromTheGameRoutine) {
#define CHECK_SLOT(name, routine)                                   \
  EXPECT_NE(hook_slot_##name, 0u) << #name;                         \
  EXPECT_NE(hook_slot_##name, (routine).address) << #name;          \
  EXPECT_EQ(game_load<u8>((routine).address), 0xE9) << #name;
  VELKOR_TRAMPOLINE_HOOKS(CHECK_SLOT)
#undef CHECK_SLOT
  EXPECT_EQ(patches_installed.load(), 1u);
}

TEST_F(HookPoints, EachRoutineSeesWhatTheGamesCallerPassedAndReturnsAsTheGameExpects) {
  // Records the hooks read: a command, the recording block, the chat-format record.
  u32 text = game_text("hello");
  u32 select = game_block({0x09, 0x01, 0x34, 0x12});
  u32 order = game_block({0x14, 0x10, 0x00, 0x20, 0x00, 0x00, 0x00});
  u32 block = game_block(std::vector<u8>(0x20, 0));
  // These two fields come back in the "command recorded" case as EAX = 123 and ECX = 456.
  sim::game_write_value<u32>(block + 0x0C, 123);
  sim::game_write_value<u32>(block + 0x18, 456);
  // Holds 0Dh, the value the chat-format CMP looks for.
  u32 word_0d = game_block({0x0D, 0x00, 0x00, 0x00});
  u32 d_text = game_text("dx");
  u32 format_record = game_block(std::vector<u8>(0x20, 0));
  // Points one byte into "dx", so the byte just before the text is 'd'.
  sim::game_write_value<u32>(format_record + 0x14, d_text + 1);
  u32 status_zero = game_block(std::vector<u8>(0x24, 0));
  u32 status_set = game_block(std::vector<u8>(0x24, 0));
  // A nonzero word at 0x22 makes the status hook set bit 0 of EAX, as the "word set" case expects.
  sim::game_write_value<u16>(status_set + 0x22, 7);
  u32 size_out = game_block({0, 0, 0, 0});
  // "game end" expects EAX = 5 because its displaced MOV reads this value.
  sim::game_write_value<u32>(game::active_player_id.address, 5);

  const HookCase cases[] = {
      {"chat line", RoutineId::chat_line, {{EAX, text}}, {10000, 4, 0}, {}},
      {"print text", RoutineId::print_text, {{EDI, text}}, {}, {{EAX, 0}}},  // the hook passes eax = 0
      {"game start", RoutineId::game_start, {}, {}, {}},
      {"frame", RoutineId::frame, {}, {}, {}},
      {"replay saved", RoutineId::replay_saved, {}, {}, {}},
      {"chat send", RoutineId::send_chat, {{ESI, text}}, {}, {}},
      {"select command", RoutineId::select_command, {}, {select}, {}},
      {"order command", RoutineId::order_command, {{EAX, order}}, {}, {}},
      {"game end", RoutineId::game_end, {{ECX, 1}}, {}, {{EAX, 5}}},  // MOV EAX, [active_player_id]
      {"target command", RoutineId::target_command, {{EAX, order}}, {}, {}},
      {"chat format", RoutineId::chat_format, {{EAX, word_0d}, {ECX, format_record}}, {}, {}},
      {"status begin, word 0", RoutineId::status_begin, {{ECX, status_zero}}, {}, {}},
      {"status begin, word set", RoutineId::status_begin, {{ECX, status_set}}, {}, {{EAX, sentinel[EAX] | 1}}},
      {"status end", RoutineId::status_end, {}, {}, {}},
      {"overlay text", RoutineId::overlay_text, {}, {}, {{EAX, (sentinel[EAX] & ~0xFFu) | 0x5A}}},  // MOV AL
      {"overlay refresh", RoutineId::overlay_refresh, {}, {}, {{EDX, 0x0D0D1E55}}},               // MOV EDX
      {"lobby update", RoutineId::lobby_update, {}, {}, {}},
      {"lobby reset a", RoutineId::lobby_reset_a, {}, {}, {}},
      {"lobby reset b", RoutineId::lobby_reset_b, {}, {}, {}},
      {"lobby slot left", RoutineId::lobby_slot_left, {{EAX, 3}}, {}, {}},
      {"replay block", RoutineId::replay_block, {}, {size_out, 0x100, 0x200, 0x300}, {}},
      {"command recorded", RoutineId::command_recorded, {{EBX, select}, {ESI, block}}, {},
       {{EAX, 123}, {ECX, 456}, {EDX, 0}}},  // CALL of the block's fields; CDQ
      {"replay command", RoutineId::replay_command, {{EAX, order}}, {}, {{ECX, order}, {EAX, 0x14}}},
  };

  // Each case runs on real code at the routine's game address, through the hook's jump, thunk and
  // trampoline.
  for (const HookCase& c : cases) {
    SCOPED_TRACE(c.name);
    const sim::RoutineInfo& info = sim::routine_info(c.routine);
    u64 calls_before = sim::routine_call_count(c.routine);
    std::vector<std::pair<int, u32>> registers(c.registers.begin(), c.registers.end());
    // info.pops is what the routine's convention pops from the stack, checked against
    // call.popped() below.
    sim::GameCall call = sim::call_routine(info.address, registers, c.args, info.pops, c.name);

    ASSERT_EQ(sim::routine_call_count(c.routine), calls_before + 1) << "the game's routine ran once";
    auto calls = sim::routine_calls(c.routine);
    const sim::RoutineCall& seen = calls.back();
    // The expected values start from the sentinels, are overlaid with what the caller set, and
    // then with what the case says the routine sees. The order matters: for "replay command", EAX
    // goes from the order block's address to 0x14, its first byte.
    u32 expected[7];
    std::memcpy(expected, sentinel, sizeof expected);
    for (auto [reg, value] : c.registers) expected[reg] = value;
    for (auto [reg, value] : c.seen) expected[reg] = value;
    // Listed in the enum's order so that got[reg] lines up with expected[reg].
    const u32 got[] = {seen.eax, seen.ebx, seen.ecx, seen.edx, seen.esi, seen.edi, seen.entry_ebp};
    for (int reg = EAX; reg <= EBP; ++reg) EXPECT_EQ(got[reg], expected[reg]) << "register " << reg;
    EXPECT_TRUE(seen.prologue_ran) << "the displaced instructions ran";
    EXPECT_EQ(seen.args, c.args);

    // Back in the game's caller: the routine's result, the registers it relies on, its stack.
    // (The stand-in's save routine answers 1; its replay reader has no block in a live game.)
    u32 result = c.routine == RoutineId::replay_saved ? 1u : c.routine == RoutineId::replay_block ? 0xFFFFFFFFu : expected[EAX];
    EXPECT_EQ(call.out_eax, result);
    EXPECT_EQ(call.out_ebx, expected[EBX]);
    EXPECT_EQ(call.out_esi, expected[ESI]);
    EXPECT_EQ(call.out_edi, expected[EDI]);
    // No case sets EBP, so the caller must get its sentinel back.
    EXPECT_EQ(call.out_ebp, sentinel[EBP]);
    EXPECT_EQ(call.popped(), info.pops);
  }

  // What the patched code itself did.
  EXPECT_EQ(game_load<u8>(format_record + 0x18), 10) << "'d' before the text";
  auto format_calls = sim::routine_calls(RoutineId::chat_format);
  // Bit 0x40 of EFLAGS is ZF, which is set when the compare found its operands equal.
  EXPECT_NE(format_calls.back().eflags & 0x40, 0u) << "CMP DWORD [EAX], 0Dh found 0Dh";
  // rfind with position 0 tests for a prefix, so any output line starting with "fault" fails the
  // test.
  for (const std::string& line : output) EXPECT_EQ(line.rfind("fault", 0), std::string::npos) << line;
}

// The observer hooks replace the game's routines: they call other routines of the game and
// return to the game's caller (or resume past the routine's own code) with its registers.
TEST_F(HookPoints, ObserverHooksReplaceTheirRoutines) {
  auto calls_of = [](RoutineId id) { return sim::routine_call_count(id); };
  // EBX and EBP must come back as their sentinels, and ESI and EDI as the call passed them.
  auto preserved = [](const sim::GameCall& call) {
    return call.out_ebx == sentinel[EBX] && call.out_esi == call.esi && call.out_edi == call.edi &&
           call.out_ebp == sentinel[EBP];
  };

  // A player's slot: the selection is refreshed and the game resumes past the routine's code.
  sim::GameCall call = sim::call_routine(game::game_selection_refresh.address, {{EAX, 3}}, {}, 0, "refresh");
  EXPECT_EQ(sim::routine_calls(RoutineId::selection_update).back().eax, 3u);
  EXPECT_EQ(calls_of(RoutineId::selection_refresh_resume), 1u);
  EXPECT_EQ(sim::routine_calls(RoutineId::selection_refresh_resume).back().ebx, sentinel[EBX]);
  // The game's own refresh routine never runs, because the hook replaces it.
  EXPECT_EQ(calls_of(RoutineId::selection_refresh), 0u);
  EXPECT_TRUE(preserved(call));
  // Slot 8: the routine returns at once.
  call = sim::call_routine(game::game_selection_refresh.address, {{EAX, 8}}, {}, 0, "refresh");
  EXPECT_EQ(calls_of(RoutineId::selection_update), 1u);
  EXPECT_EQ(calls_of(RoutineId::selection_refresh_resume), 1u);
  EXPECT_TRUE(preserved(call));

  // A unit joins slot 2's selection at index 3; in a live game without observer mode no circle.
  u32 sprite = game_block(std::vector<u8>(16, 0));
  u32 unit = game_block(std::vector<u8>(0x50, 0));
  // The sprite address at unit+12 is what the circle call below must pass in ESI.
  sim::game_write_value(unit + 12, sprite);
  sim::game_write_value<u8>(unit + 0x4C, 2);
  call = sim::call_routine(game::game_selection_store.address, {{ESI, unit}, {EDI, 2}, {EBX, 3}}, {}, 0, "store");
  // Index 3 of 4-byte pointers is offset 12 into slot 2's entry.
  EXPECT_EQ(game_load<u32>(game::player_selection_table.entry(2) + 12), unit);
  EXPECT_EQ(sim::routine_calls(RoutineId::selection_update).back().eax, 2u);
  EXPECT_EQ(call.out_eax, 1u);
  // In a live game without observer mode no circle is drawn, and the game's own store routine is
  // not called either.
  EXPECT_EQ(calls_of(RoutineId::draw_selection_circle), 0u);
  EXPECT_EQ(calls_of(RoutineId::selection_store), 0u);

  // The selection circle, in the colour the game's table gives for edi.
  sim::game_write_value<u8>(game::selection_circle_colors.entry(2), 0x6F);
  // ECX takes EDI's slot 2, and EAX takes colour table entry 2, 0x6F.
  call = sim::call_routine(game::game_selection_circle.address, {{ESI, unit}, {EDI, 2}}, {}, 0, "circle");
  const sim::RoutineCall circle = sim::routine_calls(RoutineId::draw_selection_circle).back();
  EXPECT_EQ(circle.esi, sprite);
  EXPECT_EQ(circle.ecx, 2u);
  EXPECT_EQ(circle.eax, 0x6Fu);
  EXPECT_EQ(calls_of(RoutineId::selection_circle), 0u);
  EXPECT_TRUE(preserved(call));

  // The drawing value of a player: from the game's table for 0-2, else the colour bytes.
  sim::game_write_value<u32>(game::drawing_values.entry(1), 0x00ABCDEF);
  sim::game_write_value<u32>(game::drawing_value_a.address, 0x11);
  sim::game_write_value<u32>(game::drawing_value_b.address, 0x22);
  u32 seen_a = 0;
  sim::routine_behaviour(RoutineId::draw_with_value, [&](sim::RoutineCall&) { seen_a = game::drawing_value_a.get(); });
  // With third argument 0x101, draw_with_value sees table entry 1 in drawing_value_a and gets 0 as
  // its third argument.
  call = sim::call_routine(game::game_draw_player_value.address, {}, {7, 8, 0x101}, 0, "player value");
  EXPECT_EQ(seen_a, 0x00ABCDEFu);
  EXPECT_EQ(sim::routine_calls(RoutineId::draw_with_value).back().args, (std::vector<u32>{7, 8, 0}));
  sim::call_routine(game::game_draw_player_value.address, {}, {7, 8, 0x09}, 0, "player value");
  // 9 is outside 0-2, so the byte is repeated into three bytes, giving 0x00090909.
  EXPECT_EQ(seen_a, 0x00090909u);
  // Both globals hold their earlier values again after the calls.
  EXPECT_EQ(game::drawing_value_a.get(), 0x11u);
  EXPECT_EQ(game::drawing_value_b.get(), 0x22u);

  // The view mode.
  for (auto [mode, expected] : {std::pair<u8, u32>{2, 4}, {3, 3}, {0, 2}, {5, 2}}) {
    sim::game_write_value(game::observer_view_mode.address, mode);
    EXPECT_EQ(sim::call_routine(game::game_view_mode.address, {}, {}, 0, "view mode").out_eax, expected);
  }
  for (const std::string& line : output) EXPECT_EQ(line.rfind("fault", 0), std::string::npos) << line;
}

TEST_F(HookPoints, ChatFormatByteIsEightWithoutTheLetterD) {
  u32 plain_text = game_text("xy");
  u32 record = game_block(std::vector<u8>(0x20, 0));
  sim::game_write_value<u32>(record + 0x14, plain_text + 1);
  u32 word = game_block({0x0C, 0, 0, 0});
  // The word holds 0Ch and the byte before the text is 'x', so the byte at +0x18 becomes 8.
  sim::call_routine(game::chat_format_site.address, {{EAX, word}, {ECX, record}}, {}, 0, "chat format");
  EXPECT_EQ(game_load<u8>(record + 0x18), 8);
  u32 no_text = game_block(std::vector<u8>(0x20, 0));
  // A record whose text pointer is 0 also gets 8.
  sim::call_routine(game::chat_format_site.address, {{EAX, word}, {ECX, no_text}}, {}, 0, "chat format");
  EXPECT_EQ(game_load<u8>(no_text + 0x18), 8);
}

TEST_F(HookPoints, NineByteHookKeepsItsBytesInTheTrampoline) {
  const u32 target = game::game_lobby_reset_a.address;
  const u8* code = game_bytes(target);
  // A JMP rel32 whose displacement counts from target + 5 and lands on the thunk; the 4 bytes left
  // over from the 9 are filled with 0xCC.
  EXPECT_EQ(code[0], 0xE9);
  u32 displacement;
  std::memcpy(&displacement, code + 1, 4);
  EXPECT_EQ(target + 5 + displacement, code_address(hook_thunk_lobby_reset_a));
  EXPECT_EQ(std::vector<u8>(code + 5, code + 9), (std::vector<u8>{0xCC, 0xCC, 0xCC, 0xCC}));

  const u8* trampoline = game_bytes(hook_slot_lobby_reset_a);
  // The nine displaced bytes are PUSH EBP, MOV EBP,ESP and six NOPs, followed by a JMP back.
  EXPECT_EQ(std::vector<u8>(trampoline, trampoline + 9),
            (std::vector<u8>{0x55, 0x89, 0xE5, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90}));
  EXPECT_EQ(trampoline[9], 0xE9);
  std::memcpy(&displacement, trampoline + 10, 4);
  // The JMP ends at slot + 9 + 5, and from there it leads to target + 9, just past the displaced
  // bytes.
  EXPECT_EQ(hook_slot_lobby_reset_a + 14 + displacement, target + 9);
}

TEST_F(HookPoints, ShowPatchesListsOnlyTheLoaderPatchTheHookSitesAndTheReplayFix) {
  struct Site {
    u32 address, length;
  };
  std::vector<Site> sites = {{game::loader_module_name.address, 11}, {game::loader_stub.address, 34},
                             {game::loader_call_site.address, 6},   {game::nop_patch_site.address, 2},
                             {game::chat_compare_site.address, 4},  {game::status_jump_site.address, 2}};
  for (const sim::RoutineInfo& info : sim::routine_table())
    if (info.displaced != 0) sites.push_back({info.address, info.displaced});
  for (GameCode ref : game::replay_buffer_a_refs) sites.push_back({ref.address, 4});
  for (GameCode ref : game::replay_buffer_b_refs) sites.push_back({ref.address, 4});
  for (GameCode ref : game::replay_buffer_c_refs) sites.push_back({ref.address, 4});
  // 3 loader sites, 3 single patches, 27 hook sites and 7 replay buffer references.
  ASSERT_EQ(sites.size(), 3u + 3u + 27u + 7u);

  std::vector<bool> touched(sites.size(), false);
  for (const sim::ChangedRange& range : sim::changed_ranges()) {
    for (u32 i = 0; i < range.bytes.size(); ++i) {
      u32 address = range.address + i;
      bool inside = false;
      for (std::size_t s = 0; s < sites.size(); ++s) {
        if (address >= sites[s].address && address < sites[s].address + sites[s].length) {
          inside = true;
          touched[s] = true;
        }
      }
      // Bytes between two changes of one range may be unchanged; changed ones must be in a site.
      if (!inside) {
        // A byte outside every site must still equal the byte the range records.
        EXPECT_EQ(game_load<u8>(address), range.bytes[i]) << std::hex << address;
      }
    }
  }
  // Every site must have been changed at least once.
  for (std::size_t s = 0; s < sites.size(); ++s) EXPECT_TRUE(touched[s]) << std::hex << sites[s].address;
}

TEST_F(HookPoints, ReplayBuffersMoveIntoBlocksOfThePlugin) {
  u32 a = game_load<u32>(game::replay_buffer_a_refs[0].address);
  u32 b = game_load<u32>(game::replay_buffer_b_refs[0].address);
  u32 c = game_load<u32>(game::replay_buffer_c_refs[0].address);
  EXPECT_EQ(game_load<u32>(game::replay_buffer_a_refs[1].address), a);
  EXPECT_EQ(game_load<u32>(game::replay_buffer_b_refs[1].address), b);
  for (GameCode ref : game::replay_buffer_c_refs) EXPECT_EQ(game_load<u32>(ref.address), c);
  // All references to one buffer agree, and the three buffers are distinct.
  EXPECT_TRUE(a != b && b != c && a != c);
  // The blocks are 128, 64 and 128 KiB, usable to their last byte.
  game_bytes(a)[0x1FFFF] = 1;
  game_bytes(b)[0xFFFF] = 1;
  game_bytes(c)[0x1FFFF] = 1;
}

class HookFailures : public SimTest {};

TEST_F(HookFailures, UnreadableRoutineStaysAsItIsWithItsSlotAtZero) {
  // Made unreadable before the load, so its hook cannot be placed. It is logged as an error but
  // not a critical one, and the other hooks still go in.
  const u32 target = game::game_draw_player_value.address;  // alone on its page
  std::vector<u8> before(game_bytes(target), game_bytes(target) + 5);
  stand_in::set_no_access(game_bytes(target), 1, true);
  ASSERT_TRUE(load_plugin());
  stand_in::set_no_access(game_bytes(target), 1, false);

  EXPECT_EQ(hook_slot_draw_player_value, 0u);
  EXPECT_EQ(std::vector<u8>(game_bytes(target), game_bytes(target) + 5), before);
  EXPECT_TRUE(output_has("box error: failing first VallocX -> ok"));
  EXPECT_FALSE(output_has("box Velkor Critical Error: Starcraft function redirect failed -> ok"));
  EXPECT_EQ(patches_installed.load(), 1u);
  EXPECT_NE(hook_slot_frame, 0u) << "the other hooks are in place";
}

TEST_F(HookFailures, MissingCoreHookIsACriticalErrorAndStartUpGoesOn) {
  // A core hook that cannot be placed is reported as a critical error, yet loading goes on and the
  // game's routine still runs as it was.
  const u32 target = game::game_start.address;  // hook 3, alone on its page
  stand_in::set_no_access(game_bytes(target), 1, true);
  ASSERT_TRUE(load_plugin());
  stand_in::set_no_access(game_bytes(target), 1, false);

  EXPECT_EQ(hook_slot_game_start, 0u);
  EXPECT_TRUE(output_has("box error: failing first VallocX -> ok"));
  EXPECT_TRUE(output_has("box Velkor Critical Error: Starcraft function redirect failed -> ok"));
  EXPECT_EQ(patches_installed.load(), 1u);

  // The game still starts: its routine runs untouched.
  sim::start_game("Alice", 0);
  EXPECT_EQ(sim::routine_call_count(RoutineId::game_start), 1u);
}

}  // namespace
