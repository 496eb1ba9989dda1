// An evening in one stand-in process: what the stand-in keeps for its own checks stays the same
// from game to game, so that a soak of fifty games measures the plugin and not its harness; and
// the measures of the process follow what it opens and closes.
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/standin/stand_in.h"
#include "platform/standin/stand_in_gui.h"
#include "sim/image.h"
#include "sim/measure.h"
#include "sim/routines.h"
#include "sim/world.h"
#include "tests/sim/sim_fixture.h"

namespace {

class Evening : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_TRUE(load_plugin());
  }

  // A game with the players' commands and chat, saved, then watched back, then a line typed
  // on the Battle.net screen.
  void play_one(u32 number) {
    sim::start_game("Alice", 0);
    sim::set_player(1, "Bob");
    for (u32 i = 0; i < 200; ++i) {
      sim::issue_command(i % 2, {0x14, static_cast<u8>(i), 0x00, 0x20, 0x00, 0x00, 0x00});
      sim::pass_frames(2);
    }
    sim::show_chat_line("Bob: gg");
    sim::save_replay("evening");
    sim::end_game(true);
    ASSERT_TRUE(sim::start_replay("maps\\replays\\evening.rep"));
    sim::pass_frames(500);
    sim::leave_replay();
    sim::type_line("good game " + std::to_string(number));
    take_output();
  }
};

TEST_F(Evening, GamesAndTheirReplaysTakeNoMoreOfTheGamesHeap) {
  play_one(1);
  u32 after_first = sim::heap_used();
  for (u32 number = 2; number <= 4; ++number) play_one(number);
  EXPECT_EQ(sim::heap_used(), after_first) << "commands, replay frames and typed lines reuse their places";
}

TEST_F(Evening, RoutineCallsKeepTheirNumberAndOnlyTheLatest) {
  sim::start_game("Alice", 0);
  u64 before = sim::routine_call_count(sim::RoutineId::chat_line);
  for (u32 i = 0; i < 1000; ++i) sim::show_chat_line("Bob: line " + std::to_string(i));
  EXPECT_EQ(sim::routine_call_count(sim::RoutineId::chat_line), before + 1000);
  std::vector<sim::RoutineCall> latest = sim::routine_calls(sim::RoutineId::chat_line);
  ASSERT_EQ(latest.size(), sim::recent_routine_calls);
  EXPECT_EQ(sim::text_at(latest.back().eax), "Bob: line 999");
  sim::routine_calls_clear();
  EXPECT_EQ(sim::routine_call_count(sim::RoutineId::chat_line), 0u);
  EXPECT_TRUE(sim::routine_calls(sim::RoutineId::chat_line).empty());
}

TEST_F(Evening, AWaitKeepsNoLineItHasLookedAt) {
  sim::say("before");
  ASSERT_TRUE(sim::wait_for_output("before", 1));
  take_output();
  std::size_t before = mallinfo2().uordblks;
  const std::string filler(100, 'x');
  for (u32 i = 0; i < 20000; ++i) sim::say("line " + std::to_string(i) + " " + filler);
  take_output();  // the test's own copy
  ASSERT_TRUE(sim::wait_for_output("line 19999", 1));
  // 20000 lines held would be more than 2 MB.
  EXPECT_LT(mallinfo2().uordblks, before + 256 * 1024);
  sim::say("after");
  EXPECT_TRUE(sim::wait_for_output("after", 1)) << "a line printed after the match is still found";
}

TEST_F(Evening, ShowKeysTellsTheLatestKeysSinceItsLastTime) {
  sim::start_game("Alice", 0);
  take_output();
  for (u32 i = 0; i < 1000; ++i) sim::send_key(plat::WM_KEYUP_, 0x41 + i % 26);
  sim::show_keys();
  std::vector<std::string> shown = take_output();
  ASSERT_EQ(shown.size(), 256u);
  EXPECT_EQ(shown.back(), "key up 0x4C") << "the last key: 'A' + 999 % 26";
  sim::show_keys();
  EXPECT_TRUE(take_output().empty());
}

// Without the plugin, whose threads open and close files of their own meanwhile.
using EveningMeasures = SimTest;

TEST_F(EveningMeasures, FollowWhatTheProcessOpensAndCloses) {
  sim::ProcessMeasures before = sim::measure_process();
  EXPECT_GE(before.threads, 1u);
  EXPECT_GT(before.heap, 0u);
  EXPECT_GT(before.memory, 0u);
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(s, 0);
  plat::WindowHandle window = stand_in::create_window("EveningTest", nullptr);
  sim::ProcessMeasures open = sim::measure_process();
  EXPECT_EQ(open.sockets, before.sockets + 1);
  EXPECT_EQ(open.handles, before.handles + 1);
  EXPECT_EQ(open.user, before.user + 1);
  ::close(s);
  stand_in::destroy_window(window);
  sim::ProcessMeasures closed = sim::measure_process();
  EXPECT_EQ(closed.sockets, before.sockets);
  EXPECT_EQ(closed.handles, before.handles);
  EXPECT_EQ(closed.user, before.user);
  EXPECT_EQ(sim::measure_line("game-7", closed, 64).rfind("measure game-7 heap=", 0), 0u);
}

}  // namespace
