// A game of 3000 frames recorded with first-person data (a position record every frame) and 100
// chat lines, saved and watched again in the stand-in: every line shows at its recorded frame,
// one tick later for each earlier line of the same frame.
#include <map>
#include <string>
#include <vector>

#include "tests/sim/sim_fixture.h"

namespace {

constexpr u32 game_frames = 3000;

// "chat <frame> <text>" lines of the output whose text starts with prefix: text to frame.
std::map<std::string, u32> chat_frames(const std::vector<std::string>& output, const std::string& prefix) {
  std::map<std::string, u32> frames;
  for (const std::string& line : output) {
    if (line.rfind("chat ", 0) != 0) continue;
    std::size_t space = line.find(' ', 5);
    if (space == std::string::npos || line.compare(space + 1, prefix.size(), prefix) != 0) continue;
    frames[line.substr(space + 1)] = static_cast<u32>(std::stoul(line.substr(5, space - 5)));
  }
  return frames;
}

class ReplayTiming : public SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    ASSERT_TRUE(load_plugin());
  }
};

TEST_F(ReplayTiming, ChatOfAFirstPersonGameKeepsTimeInItsReplay) {
  struct Line {
    std::string text;
    u32 frame;
    u32 same_frame_before;
  };
  std::vector<Line> lines;
  sim::start_game("Alice", 0);
  sim::set_player(1, "Bob");
  u32 frame = 0;
  for (u32 k = 1; k <= 95; ++k) {
    sim::pass_frames(k * 31 - frame);
    frame = k * 31;
    u32 count = k % 19 == 0 ? 2 : 1;  // five frames with two lines
    for (u32 i = 0; i < count; ++i) {
      lines.push_back({"Bob: line " + std::to_string(lines.size()), frame, i});
      sim::show_chat_line(lines.back().text);
    }
  }
  sim::pass_frames(game_frames - frame);
  sim::save_replay("timing");
  sim::end_game(true);
  ASSERT_EQ(lines.size(), 100u);
  std::map<std::string, u32> live = chat_frames(take_output(), "Bob: line ");
  ASSERT_EQ(live.size(), 100u);
  for (const Line& line : lines) ASSERT_EQ(live[line.text], line.frame) << line.text;

  ASSERT_TRUE(sim::start_replay("maps/replays/timing.rep"));
  sim::pass_frames(game_frames + 5);
  std::vector<std::string> watched = take_output();
  std::map<std::string, u32> shown = chat_frames(watched, "Bob: line ");
  ASSERT_EQ(shown.size(), 100u);
  u32 worst = 0;
  for (const Line& line : lines) {
    u32 at = shown[line.text];
    EXPECT_GE(at, line.frame) << line.text;
    EXPECT_LE(at, line.frame + 1 + line.same_frame_before) << line.text << " recorded at frame " << line.frame;
    if (at - line.frame > worst) worst = at - line.frame;
  }
  EXPECT_LE(worst, 1u);
  std::map<std::string, u32> banner = chat_frames(watched, "Replay saved by Alice");
  std::map<std::string, u32> header = chat_frames(watched, "First Person replay detected.");
  ASSERT_EQ(banner.size(), 1u);
  ASSERT_EQ(header.size(), 1u);
  EXPECT_EQ(banner.begin()->second, 1u);
  EXPECT_EQ(header.begin()->second, 2u) << "the header read at frame 1, its message shown at the next";
}

}  // namespace
