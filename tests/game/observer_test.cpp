/*
 * Tests the observer-mode switch, the APM overlay text and the status panel's player swap against
 * the fake game's memory. The fixture is a live game in state 3 with obsmode on, local name Alice
 * and slot names ALICE in 1 and Bob in 2; counters fills three per-slot counters that decide
 * whether the local slot may switch to observing. frame sets match.current_frame, runs
 * observer_switch and drains the chat queue, so its result is what that frame printed, and unit_of
 * makes a scratch unit owned by a slot to serve as the focus unit.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/game_map.h"
#include "core/overlay.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "game/observer.h"
#include "platform/platform.h"
#include "platform/standin/stand_in.h"
#include "state/match_state.h"
#include "state/settings.h"
#include "tests/support/fake_game.h"

namespace {

class Observer : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_game();
    stand_in::reset();
    obsmode = 1;
    match.is_live_game = 1;
    game::game_state.set(3);
    std::strcpy(game::local_player_name.chars(), "Alice");
    std::strcpy(game_chars(game::player_name_table.entry(1)), "ALICE");
    std::strcpy(game_chars(game::player_name_table.entry(2)), "Bob");
  }
  void TearDown() override { patches_installed = 0; }

  void counters(u32 slot, u32 a, u32 b, u32 c) {
    game_store<u32>(game::player_counter_a.entry(slot), a);
    game_store<u32>(game::player_counter_b.entry(slot), b);
    game_store<u32>(game::player_counter_c.entry(slot), c);
  }

  bool sites_hold_observer_bytes() {
    bool all = true;
    for (const game::ObserverSite& site : game::observer_sites)
      all = all && std::memcmp(game_bytes(site.address), site.observer_bytes, site.length) == 0;
    return all;
  }

  // The recorded calls are cleared after observer_switch and before the queue is drained, so
  // printed() holds only what this frame queued.
  std::vector<std::string> frame(u32 number) {
    match.current_frame = number;
    observer_switch();
    fake_game().calls.clear();
    chat_queue_drain();
    return fake_game().printed();
  }

  u32 unit_of(u32 owner) {
    u32 unit = game_scratch(0x50);
    game::unit_record::owner.set(unit, static_cast<u8>(owner));
    return unit;
  }
};

// The protection of a game page (read by setting it and putting it back).
u32 protection_of(u32 address) {
  // virtual_protect hands back the protection it replaced, so setting RX reads the old value and
  // the second call puts it back.
  u32 now = 0, ignored = 0;
  plat::virtual_protect(game_host(address), 1, plat::PROTECT_RX, &now);
  plat::virtual_protect(game_host(address), 1, now, &ignored);
  return now;
}

// Switching observer mode writes into the game's code: each page goes back to execute-read
// right after, and the processor is told.
TEST_F(Observer, TheSitesAreWrittenAndTheirPagesPutBack) {
  u32 ignored = 0;
  // The game's code is first marked RX so the test can see each switch leave RX behind after
  // writing; the last line of the test restores RWX.
  plat::virtual_protect(game_host(0x00424000), 0x004E6000 - 0x00424000, plat::PROTECT_RX, &ignored);  // the game's code
  match.local_slot = 0;
  counters(0, 50, 1, 0);
  // Counters of 50, 1 and 0 for the local slot allow the switch at frame 460.
  EXPECT_EQ(frame(460), std::vector<std::string>{"Observer mode enabled."});
  EXPECT_TRUE(sites_hold_observer_bytes());
  for (const game::ObserverSite& site : game::observer_sites) {
    EXPECT_EQ(protection_of(site.address), plat::PROTECT_RX) << std::hex << site.address;
    EXPECT_EQ(protection_of(site.address + site.length - 1), plat::PROTECT_RX) << std::hex << site.address;
  }

  counters(0, 50, 2, 0);
  frame(690);
  EXPECT_EQ(match.observer_mode_on, 0u);
  for (const game::ObserverSite& site : game::observer_sites) {
    EXPECT_EQ(std::memcmp(game_bytes(site.address), site.game_bytes, site.length), 0);
    EXPECT_EQ(protection_of(site.address), plat::PROTECT_RX) << "written with the protection lifted and put back";
  }
  plat::virtual_protect(game_host(0x00424000), 0x004E6000 - 0x00424000, plat::PROTECT_RWX, &ignored);
}

TEST_F(Observer, SwitchesOnFromFrame460AndBackWithoutAWord) {
  match.local_slot = 0;
  counters(0, 50, 1, 0);
  // Frames 230 and 459 are too early; 460 switches on with one message, 690 changes nothing, and
  // once the second counter reaches 2 the frame at 920 switches off without a message and restores
  // the game bytes.
  EXPECT_TRUE(frame(230).empty()) << "never at 230";
  EXPECT_EQ(match.observer_mode_on, 0u);
  EXPECT_TRUE(frame(459).empty());
  EXPECT_EQ(frame(460), std::vector<std::string>{"Observer mode enabled."});
  EXPECT_EQ(match.observer_mode_on, 1u);
  EXPECT_TRUE(sites_hold_observer_bytes());
  EXPECT_TRUE(frame(690).empty()) << "already on";

  counters(0, 50, 2, 0);
  EXPECT_TRUE(frame(920).empty());
  EXPECT_EQ(match.observer_mode_on, 0u);
  for (const game::ObserverSite& site : game::observer_sites)
    EXPECT_EQ(std::memcmp(game_bytes(site.address), site.game_bytes, site.length), 0);
}

// Measured from the fixture's 50, 1, 0: 51 in the first counter, 2 in the second or 1 in the third
// keep the switch off, as do obsmode off and a replay.
TEST_F(Observer, PlayersAndReplaysNeverSwitch) {
  struct Case {
    const char* name;
    u32 a, b, c;
    u32 obs, live;
  } cases[] = {
      {"51 in the first counter", 51, 0, 0, 1, 1},
      {"2 in the second", 0, 2, 0, 1, 1},
      {"1 in the third", 0, 0, 1, 1, 1},
      {"obsmode off", 0, 0, 0, 0, 1},
      {"a replay", 0, 0, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    match = MatchState{};
    match.is_live_game = c.live;
    match.is_replay = 1 - c.live;
    obsmode = c.obs;
    counters(0, c.a, c.b, c.c);
    for (u32 f : {460u, 690u, 920u}) EXPECT_TRUE(frame(f).empty());
    EXPECT_EQ(match.observer_mode_on, 0u);
  }
}

// Game time is frames at 23 a second: 230 frames with 10 commands is 10 s and 60 a minute; frame
// 10 counts as one second, so 3 commands give 180; 2300 frames with none give 0.
TEST_F(Observer, ApmOfTheLocalPlayerInALiveGame) {
  struct Case {
    u32 frame, commands;
    const char* text;
  } cases[] = {
      {230, 10, "\x12" "APM: 60    "},   // ten seconds of game time
      {10, 3, "\x12" "APM: 180    "},   // below 23 frames the time counts as one second
      {0, 1, "\x12" "APM: 60    "},
      {2300, 0, "\x12" "APM: 0    "},
  };
  for (const Case& c : cases) {
    match.current_frame = c.frame;
    match.action_count[1] = c.commands;  // "ALICE" is the local player's slot, whatever the case
    apm_text_update();
    EXPECT_STREQ(overlay_text, c.text) << c.frame;
  }
}

// Without a focus unit no data is shown; with a unit of slot 2 the owner's name heads the text,
// and 46 commands in 460 frames, 20 s, give 138.
TEST_F(Observer, ApmOfTheFocusUnitsOwnerInReplaysAndObserverMode) {
  match.is_live_game = 0;
  match.is_replay = 1;
  match.current_frame = 460;
  match.action_count[2] = 46;
  apm_text_update();
  EXPECT_STREQ(overlay_text, "\x12 No data aviable    ");

  game::focus_unit.set(unit_of(2));
  apm_text_update();
  EXPECT_STREQ(overlay_text, "\x12" "Bob    \n\x12" "APM: 138    ");

  game::focus_unit.set(unit_of(8));  // no player's unit
  apm_text_update();
  EXPECT_STREQ(overlay_text, "\x12 No data aviable    ");

  match.is_live_game = 1;
  match.is_replay = 0;
  match.observer_mode_on = 1;
  game::focus_unit.set(unit_of(2));
  apm_text_update();
  EXPECT_STREQ(overlay_text, "\x12" "Bob    \n\x12" "APM: 138    ");
}

TEST_F(Observer, LocalSlotIsFoundByNameIgnoringCase) {
  // Alice matches ALICE in slot 1 and bob matches Bob in slot 2; an unknown name, or any name
  // outside state 3, gives -1, which the overlay shows as no data.
  EXPECT_EQ(local_player_slot_by_name(), 1);
  std::strcpy(game::local_player_name.chars(), "Nobody");
  EXPECT_EQ(local_player_slot_by_name(), -1);
  apm_text_update();
  EXPECT_STREQ(overlay_text, "\x12 No data aviable    ");
  std::strcpy(game::local_player_name.chars(), "bob");
  EXPECT_EQ(local_player_slot_by_name(), 2);
  game::game_state.set(0);
  EXPECT_EQ(local_player_slot_by_name(), -1);
}

// Only while observing does status_begin put the focus unit's owner, or the local slot when no
// unit is in focus, into active_player_id; status_end puts 4 back.
TEST_F(Observer, StatusPanelShowsTheFocusOwnerWhileObserving) {
  game::active_player_id.set(4);
  match.local_slot = 6;
  status_begin();
  EXPECT_EQ(game::active_player_id.get(), 4u) << "not observing: unchanged";
  status_end();

  match.observer_mode_on = 1;
  game::focus_unit.set(unit_of(8));  // owners up to 8 count
  status_begin();
  EXPECT_EQ(game::active_player_id.get(), 8u);
  status_end();
  EXPECT_EQ(game::active_player_id.get(), 4u);

  game::focus_unit.set(0);
  status_begin();
  EXPECT_EQ(game::active_player_id.get(), 6u) << "no unit in focus: the local slot";
  status_end();
  EXPECT_EQ(game::active_player_id.get(), 4u);
}

}  // namespace
