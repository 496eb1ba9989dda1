// The players' activity: APM, EAPM and its rules, leave times and the inferred winner, on
// command streams the tests write and on the real replays.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <set>
#include <sstream>
#include <string>

#include "tests/tools/command_stream.h"
#include "tools/replay_file/replay_activity.h"
#include "tools/replay_file/replay_commands.h"
#include "tools/replay_file/replay_write.h"

namespace {

// Commands of player p, their parameters as the game writes them.
std::vector<u8> right_click(u8 p, u8 x) { return {p, 0x14, x, 0, 40, 0, 0, 0, 0xE4, 0, 0}; }
// A selection carries a count and then each unit as two little-endian bytes. select_two in the
// reader's tests holds two units in four bytes.
std::vector<u8> select(u8 p, u8 unit) { return {p, 0x09, 1, unit, 0}; }
std::vector<u8> select_add(u8 p, u8 unit) { return {p, 0x0A, 1, unit, 0}; }
std::vector<u8> hotkey(u8 p, u8 what, u8 group) { return {p, 0x13, what, group}; }  // 0 assign, 1 select, 2 add
std::vector<u8> train(u8 p, u8 unit) { return {p, 0x1F, unit, 0}; }
std::vector<u8> unit_morph(u8 p, u8 unit) { return {p, 0x23, unit, 0}; }
// A build with fixed parameters; only its pairing with the cancel that follows matters to the
// rules.
std::vector<u8> build(u8 p) { return {p, 0x0C, 0x1E, 20, 0, 30, 0, 0x6F, 0}; }
std::vector<u8> leave(u8 p) { return {p, 0x57, 1}; }
std::vector<u8> stop(u8 p) { return {p, 0x1A, 0}; }
// Names for the byte that hotkey passes as what.
constexpr u8 assign = 0, recall = 1, add = 2;

// The facts and the activity read from one written replay, kept together so a case can match
// activity entries to their players.
struct Played {
  ReplayFacts facts;
  ReplayActivity activity;
};

// The replay is written, split into sections, and its facts read before replay_activity, which
// takes the facts as input. EXPECT rather than ASSERT lets a failing read still return what it
// has.
Played play(const std::vector<ReplayPlanPlayer>& players, u32 frames, const std::vector<TimedCommand>& commands) {
  ReplayPlan plan;
  plan.frames = frames;
  plan.players = players;
  plan.commands = command_stream(commands);
  std::string bytes = replay_file_bytes(plan);
  ReplaySections sections =
      read_replay_sections(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()));
  Played out;
  EXPECT_TRUE(replay_facts(sections, &out.facts));
  out.activity = replay_activity(sections, out.facts);
  return out;
}

// Two humans on opposing teams 1 and 2, in seats 0 and 1, used by most cases here.
const std::vector<ReplayPlanPlayer> two_teams = {{"Alice", 0, 1, PlayerKind::human, 0},
                                                 {"Bob", 1, 2, PlayerKind::human, 1}};

TEST(ReplayActivity, ApmCountsThePlayersOwnCommandsOverTheirTimeInTheGame) {
  // Commands that are not actions: chat, the lobby's commands and others the game sends for the
  // players. None of them may count toward APM.
  std::vector<TimedCommand> commands = {
      // What the game sends for the players, chat and the lobby's commands are no actions.
      {1, {0, 0x05}},    {1, {1, 0x37, 1, 2, 3, 4, 5, 6}},
      {2, {0, 0x55, 2}}, {2, {0, 0x48, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {3, {0, 0x3C}},    {3, {1, 0x41, 1, 0}},
      {4, {0, 0x54}},    {4, {1, 0x56, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  // A chat command of 81 text bytes after its two-byte head, from Bob; it must not count as one of
  // his actions either.
  std::vector<u8> chat = {1, 0x5C};
  chat.resize(2 + 81, 'a');
  commands.push_back({5, chat});
  // Alice: 60 actions in the first minute (1428.6 frames), 40 in the second; each its own click.
  for (u32 i = 0; i < 100; ++i)
    commands.push_back({i < 60 ? 20 + 20 * i : 1500 + 30 * (i - 60), right_click(0, static_cast<u8>(i))});
  // Bob: 20 actions, then leaves at frame 1000.
  for (u32 i = 0; i < 20; ++i) commands.push_back({30 + 40 * i, stop(1)});
  commands.push_back({1000, leave(1)});
  // A command from Bob's seat after he left must not be counted as his.
  commands.push_back({1010, {1, 0x1A, 0}});  // after leaving: not Bob's
  std::stable_sort(commands.begin(), commands.end(),
                   [](const TimedCommand& a, const TimedCommand& b) { return a.frame < b.frame; });

  // Alice's 60 clicks at frames 20..1200 fall in minute one and the 40 at 1500..2670 in minute
  // two. 100 actions over 119.994 s give 50 APM. Bob's 20 actions over 1000 frames (42 s, 0.7
  // minutes) give 28.57, rounded to 29.
  Played played = play(two_teams, 2857, commands);  // 119.994 s: two minutes, the second just short
  ASSERT_EQ(played.activity.players.size(), 2u);
  const PlayerActivity& alice = played.activity.players[0];
  const PlayerActivity& bob = played.activity.players[1];
  EXPECT_EQ(alice.id, 0);
  EXPECT_EQ(alice.actions, 100u);
  EXPECT_EQ(alice.effective, 100u);
  EXPECT_EQ(alice.apm, 50u);  // 100 over 2857 frames
  EXPECT_EQ(alice.eapm, 50u);
  EXPECT_FALSE(alice.left);
  EXPECT_EQ(alice.apm_per_minute, (std::vector<u32>{60, 40}));
  EXPECT_EQ(bob.actions, 20u);
  EXPECT_TRUE(bob.left);
  EXPECT_EQ(bob.left_frame, 1000u);
  EXPECT_EQ(bob.apm, 29u);   // 20 over 1000 frames: 28.57 a minute
  // The stops are 40 frames apart, and the repetition rule only catches a repeat 10 frames or less
  // after the last, so none is left out.
  EXPECT_EQ(bob.eapm, 29u);  // the same stop, but never within a repetition's window
  EXPECT_EQ(bob.apm_per_minute, (std::vector<u32>{20}));
  // winners holds indices into the activity's players, here Alice at 0.
  EXPECT_EQ(played.activity.winners, (std::vector<u32>{0}));
  EXPECT_EQ(played.activity.winner_team, 1);
}

// One case or more for each rule, and its edges: the actions the rule leaves out, and that no
// other rule does.
TEST(ReplayActivity, EachRuleOfEapmLeavesOutItsActions) {
  struct Case {
    const char* what;
    std::vector<TimedCommand> commands;  // Alice's
    Ineffective kind;
    u32 left_out;
  };
  // Builds count train commands every given number of frames from frame 100; the third may be
  // another unit.
  auto trains = [](u32 count, u32 every, u8 unit_of_third) {
    std::vector<TimedCommand> out;
    for (u32 i = 0; i < count; ++i) out.push_back({100 + every * i, train(0, i == 2 ? unit_of_third : 0)});
    return out;
  };
  // The cases bound each window. A run of the same unit past five leaves out the rest, but only if
  // each comes within 24 frames of the last (25 resets it), a selection breaks the run, and
  // another unit breaks it. A cancel 20 frames after its order is left out, 21 is not. Reassigning
  // or adding to a group without a new selection is left out. An identical order within 10 frames
  // is left out. Selecting something else within 8 frames is left out, unless units are only
  // added.
  const std::vector<Case> cases = {
      {"seven marines in a row", trains(7, 5, 0), Ineffective::queue_overflow, 2},
      {"six, one second apart", trains(6, 24, 0), Ineffective::queue_overflow, 1},
      {"six, more than a second apart", trains(6, 25, 0), Ineffective::queue_overflow, 0},
      {"six, a medic among them", trains(6, 5, 34), Ineffective::queue_overflow, 0},
      {"six drones from larvae",
       {{10, unit_morph(0, 41)},
        {12, unit_morph(0, 41)},
        {14, unit_morph(0, 41)},
        {16, unit_morph(0, 41)},
        {18, unit_morph(0, 41)},
        {20, unit_morph(0, 41)}},
       Ineffective::queue_overflow,
       1},
      {"six marines, a selection between",
       {{10, train(0, 0)},
        {11, train(0, 0)},
        {12, train(0, 0)},
        {13, select(0, 9)},
        {14, train(0, 0)},
        {15, train(0, 0)},
        {16, train(0, 0)}},
       Ineffective::queue_overflow,
       0},
      {"a unit cancelled at once", {{10, train(0, 0)}, {30, {0, 0x20, 0xFE, 0}}}, Ineffective::fast_cancel, 1},
      {"a unit cancelled later", {{10, train(0, 0)}, {31, {0, 0x20, 0xFE, 0}}}, Ineffective::fast_cancel, 0},
      {"a building cancelled at once", {{10, build(0)}, {12, {0, 0x18}}}, Ineffective::fast_cancel, 1},
      {"a morph cancelled at once", {{10, unit_morph(0, 37)}, {12, {0, 0x19}}}, Ineffective::fast_cancel, 1},
      {"research cancelled at once", {{10, {0, 0x30, 1}}, {12, {0, 0x31}}}, Ineffective::fast_cancel, 1},
      {"an upgrade cancelled after research", {{10, {0, 0x30, 1}}, {12, {0, 0x33}}}, Ineffective::fast_cancel, 0},
      {"a group assigned twice",
       {{10, hotkey(0, assign, 1)}, {900, hotkey(0, assign, 1)}},
       Ineffective::hotkey_reassign,
       1},
      {"added to the group just assigned",
       {{10, hotkey(0, assign, 1)}, {12, hotkey(0, add, 1)}},
       Ineffective::hotkey_reassign,
       1},
      {"added twice", {{10, hotkey(0, add, 3)}, {90, hotkey(0, add, 3)}}, Ineffective::hotkey_reassign, 1},
      {"assigned after an add", {{10, hotkey(0, add, 1)}, {12, hotkey(0, assign, 1)}}, Ineffective::hotkey_reassign, 0},
      {"two groups", {{10, hotkey(0, assign, 1)}, {12, hotkey(0, assign, 2)}}, Ineffective::hotkey_reassign, 0},
      {"assigned again after a new selection",
       {{10, hotkey(0, assign, 1)}, {40, select(0, 5)}, {60, hotkey(0, assign, 1)}},
       Ineffective::hotkey_reassign,
       0},
      {"the same click at once",
       {{10, right_click(0, 7)}, {20, right_click(0, 7)}, {25, right_click(0, 7)}},
       Ineffective::fast_repetition,
       2},
      {"the same click later", {{10, right_click(0, 7)}, {21, right_click(0, 7)}}, Ineffective::fast_repetition, 0},
      {"another place", {{10, right_click(0, 7)}, {12, right_click(0, 8)}}, Ineffective::fast_repetition, 0},
      {"the same units selected again", {{10, select(0, 4)}, {14, select(0, 4)}}, Ineffective::fast_repetition, 1},
      {"stop twice", {{10, stop(0)}, {11, stop(0)}}, Ineffective::fast_repetition, 1},
      {"two cancels take two units",
       {{10, {0, 0x20, 0xFE, 0}}, {12, {0, 0x20, 0xFE, 0}}},
       Ineffective::fast_repetition,
       0},
      {"switched away at once", {{10, select(0, 4)}, {18, select(0, 5)}}, Ineffective::fast_reselection, 1},
      {"switched away later", {{10, select(0, 4)}, {19, select(0, 5)}}, Ineffective::fast_reselection, 0},
      {"one group after another",
       {{10, hotkey(0, recall, 1)}, {13, hotkey(0, recall, 2)}},
       Ineffective::fast_reselection,
       1},
      {"a group's key twice centres the view",
       {{10, hotkey(0, recall, 1)}, {13, hotkey(0, recall, 1)}},
       Ineffective::fast_reselection,
       0},
      {"a group after adding units",
       {{10, select_add(0, 4)}, {12, hotkey(0, recall, 1)}},
       Ineffective::fast_reselection,
       1},
      {"units added to the selection", {{10, select(0, 4)}, {12, select_add(0, 5)}}, Ineffective::fast_reselection, 0},
      {"an order between", {{10, select(0, 4)}, {12, stop(0)}, {14, select(0, 5)}}, Ineffective::fast_reselection, 0},
  };
  for (const Case& c : cases) {
    Played played = play(two_teams, 2000, c.commands);
    ASSERT_EQ(played.activity.players.size(), 2u) << c.what;
    const PlayerActivity& alice = played.activity.players[0];
    // Every command of a case is an action, so any difference between actions and effective must
    // come from the rule under test.
    EXPECT_EQ(alice.actions, c.commands.size()) << c.what;
    // ineffective is indexed by the Ineffective kind; the real-replay test shows index 0 holds the
    // effective count.
    EXPECT_EQ(alice.ineffective[static_cast<u32>(c.kind)], c.left_out) << c.what;
    // Checks that no second rule also left out one of the case's actions.
    EXPECT_EQ(alice.effective, alice.actions - c.left_out) << c.what << ": another rule left out some";
  }
}

TEST(ReplayActivity, TheWinnerIsInferredWhenEveryOtherSideLeft) {
  using P = ReplayPlanPlayer;
  // A seat with PlayerKind::none, used to fill the eight seats before the observer.
  const P empty{"", 1, 1, PlayerKind::none, 0};
  struct Case {
    const char* what;
    std::vector<P> players;
    std::vector<u8> leaving;  // the seats whose players leave
    std::vector<u32> winners;
    int team;
  };
  // A side is a team, except that team 0 puts each player on their own side. A winner exists only
  // when exactly one side still has someone in it. winner_team is -1 when there is no winner or
  // when the sides are players rather than teams. A computer never leaves, and the entry after the
  // eight seats counts for no side.
  const std::vector<Case> cases = {
      {"one of two teams left", two_teams, {1}, {0}, 1},
      {"nobody left", two_teams, {}, {}, -1},
      {"everybody left", two_teams, {0, 1}, {}, -1},
      {"a melee game: each player a side",
       {{"A", 0, 0, PlayerKind::human, 0}, {"B", 1, 0, PlayerKind::human, 1}, {"C", 2, 0, PlayerKind::human, 2}},
       {0, 2},
       {1},
       -1},
      {"a melee game with two still in",
       {{"A", 0, 0, PlayerKind::human, 0}, {"B", 1, 0, PlayerKind::human, 1}, {"C", 2, 0, PlayerKind::human, 2}},
       {0},
       {},
       -1},
      {"two against two, one left of the winners",
       {{"A", 0, 1, PlayerKind::human, 0},
        {"B", 1, 1, PlayerKind::human, 1},
        {"C", 2, 2, PlayerKind::human, 2},
        {"D", 2, 2, PlayerKind::human, 3}},
       {0, 2, 3},
       {0, 1},
       1},
      {"two against two, one of each left",
       {{"A", 0, 1, PlayerKind::human, 0},
        {"B", 1, 1, PlayerKind::human, 1},
        {"C", 2, 2, PlayerKind::human, 2},
        {"D", 2, 2, PlayerKind::human, 3}},
       {0, 2},
       {},
       -1},
      {"a computer never leaves",
       {{"A", 0, 1, PlayerKind::human, 0}, {"AI", 2, 2, PlayerKind::computer, 1}},
       {0},
       {1},
       2},
      {"an observer is on no side",
       {{"A", 0, 1, PlayerKind::human, 0},
        {"B", 1, 2, PlayerKind::human, 1},
        empty,
        empty,
        empty,
        empty,
        empty,
        empty,
        {"Watcher", 1, 3, PlayerKind::human, 0}},
       {1},
       {0},
       1},
  };
  for (const Case& c : cases) {
    std::vector<TimedCommand> commands;
    // Each leaving seat leaves at frame 100 + 10 × seat, so each leave time is distinct and can be
    // checked below.
    for (u8 seat : c.leaving) commands.push_back({static_cast<u32>(100 + 10 * seat), leave(seat)});
    Played played = play(c.players, 3000, commands);
    EXPECT_EQ(played.activity.winners, c.winners) << c.what;
    EXPECT_EQ(played.activity.winner_team, c.team) << c.what;
    // The activity's players are in the same order as the facts' players, so the seat is looked up
    // in the facts and the same index is used in the activity.
    for (u8 seat : c.leaving) {
      u32 i = 0;
      while (i < played.facts.players.size() && played.facts.players[i].id != seat) ++i;
      ASSERT_LT(i, played.activity.players.size()) << c.what;
      EXPECT_TRUE(played.activity.players[i].left) << c.what;
      EXPECT_EQ(played.activity.players[i].left_frame, 100u + 10 * seat) << c.what;
    }
  }
}

TEST(ReplayActivity, NothingFromCommandsThatDoNotWalkWhole) {
  ReplayPlan plan;
  plan.frames = 100;
  plan.players = two_teams;
  // The header reads fine but the stream goes back in time, so the activity is empty rather than
  // partial.
  plan.commands = command_stream({{12, stop(0)}, {10, stop(0)}});  // back in time
  std::string bytes = replay_file_bytes(plan);
  ReplaySections sections =
      read_replay_sections(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()));
  ReplayFacts facts{};
  ASSERT_TRUE(replay_facts(sections, &facts));
  ReplayActivity activity = replay_activity(sections, facts);
  EXPECT_TRUE(activity.players.empty());
  EXPECT_TRUE(activity.winners.empty());
}

std::string fixture(const char* name) {
  // The file is read as binary; a missing file gives an empty string.
  std::ifstream in(std::string(VELKOR_FIXTURES_DIR "/") + name, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(ReplayActivity, RealReplays) {
  struct Case {
    const char* file;
    u32 minutes;  // started minutes of a player who stayed
    u32 low_apm, high_apm;
    int left;  // the index of the player who left, -1: none
    u32 left_frame;
    std::vector<u32> winners;
    int team;
  };
  // minutes counts the started minutes of a player who stayed. The APM bounds only keep the
  // numbers plausible for these games.
  const Case cases[] = {
      {"public-replay-korean-names.rep", 54, 50, 400, -1, 0, {}, -1},    // 53:40, both stayed
      {"public-replay-korean-map.rep", 32, 50, 400, 0, 44504, {1}, -1},  // both on one team: each a side
      {"public-replay-1.rep", 22, 50, 600, 0, 30924, {1}, 2},
  };
  for (const Case& c : cases) {
    std::string bytes = fixture(c.file);
    ReplaySections sections =
        read_replay_sections(reinterpret_cast<const u8*>(bytes.data()), static_cast<u32>(bytes.size()));
    ReplayFacts facts{};
    ASSERT_TRUE(replay_facts(sections, &facts)) << c.file;
    // The commands carry the numbers the header gives its humans.
    std::set<u8> ids, humans;
    // walk_commands calls back with each command and the void pointer it was given, here the set
    // of player numbers seen.
    walk_commands(
        sections.commands,
        [](const ReplayCommand& command, void* seen) { static_cast<std::set<u8>*>(seen)->insert(command.player); },
        &ids);
    for (const ReplayPlayer& p : facts.players)
      if (p.kind == PlayerKind::human) humans.insert(p.id);
    // Every player number in the stream must be a human's id from the header, and every human must
    // appear.
    EXPECT_EQ(ids, humans) << c.file;

    ReplayActivity activity = replay_activity(sections, facts);
    ASSERT_EQ(activity.players.size(), facts.players.size()) << c.file;
    for (std::size_t i = 0; i < activity.players.size(); ++i) {
      const PlayerActivity& p = activity.players[i];
      EXPECT_EQ(p.id, facts.players[i].id) << c.file;
      EXPECT_GE(p.apm, c.low_apm) << c.file << " " << i;
      EXPECT_LE(p.apm, c.high_apm) << c.file << " " << i;
      // EAPM must be below APM but above half of it, since real play always has some ineffective
      // actions.
      EXPECT_LT(p.eapm, p.apm) << c.file << " " << i;
      EXPECT_GT(p.eapm, p.apm / 2) << c.file << " " << i;
      // The per-minute counts and the ineffective counts (index 0 being the effective ones) each
      // sum to all actions, so no action is lost or counted twice.
      EXPECT_EQ(std::accumulate(p.apm_per_minute.begin(), p.apm_per_minute.end(), 0u), p.actions) << c.file;
      EXPECT_EQ(std::accumulate(p.ineffective.begin(), p.ineffective.end(), 0u), p.actions) << c.file;
      EXPECT_EQ(p.ineffective[0], p.effective) << c.file;
      EXPECT_EQ(p.left, static_cast<int>(i) == c.left) << c.file << " " << i;
      if (p.left) {
        EXPECT_EQ(p.left_frame, c.left_frame) << c.file;
      } else {
        // For a player who stayed, the minutes drawn match the game's started minutes.
        EXPECT_EQ(p.apm_per_minute.size(), c.minutes) << c.file;
      }
    }
    EXPECT_EQ(activity.winners, c.winners) << c.file;
    EXPECT_EQ(activity.winner_team, c.team) << c.file;
  }
}

}  // namespace
