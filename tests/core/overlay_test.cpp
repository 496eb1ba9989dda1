/*
 * Tests the in-game overlay's drawing and refresh against a fake game that records each routine it
 * is asked to call. SetUp puts the game in state 3, the state the print tests treat as in a game,
 * and gives the three fonts distinct values, so the recorded set_font calls show which font was
 * chosen at each step. drawn() turns the recorded set_font and draw_text calls into strings that
 * can be compared.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/game_map.h"
#include "core/overlay.h"
#include "state/settings.h"
#include "tests/support/fake_game.h"

namespace {

class Overlay : public ::testing::Test {
 protected:
  void SetUp() override {
    game_space_reset();
    game::game_state.set(3);
    game::overlay_font.set(0x1111);
    game::default_font.set(0x2222);
    game::banner_title_font.set(0x3333);
    apmlive = 0;
    // The leading 0x12 byte goes out with the text unchanged: the APM test expects exactly these
    // bytes at 544,17.
    std::strcpy(overlay_text, "\x12" "APM: 60    ");
  }

  // The routine calls as (routine, font or coordinates, text).
  std::vector<std::string> drawn() {
    std::vector<std::string> calls;
    for (const GameCall& call : fake_game().calls) {
      if (call.routine == "set_font") calls.push_back("font " + std::to_string(call.values[0]));
      if (call.routine == "draw_text")
        calls.push_back("draw " + std::to_string(call.values[0]) + "," + std::to_string(call.values[1]) + " " + call.text);
    }
    return calls;
  }
};

TEST_F(Overlay, BannerIsDrawnBelowFrame115WithItsColourByte) {
  game::game_frame_count.set(114);
  overlay_text_draw();
  auto calls = drawn();
  // Six calls at frame 114: banner title font, title, overlay font, two banner lines, then the
  // default font.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[0], "font " + std::to_string(0x3333));
  EXPECT_EQ(calls[1].substr(0, 9), "draw 5,5 ");
  // Index 9 is the first byte of the drawn title, its colour byte; the rest of the title is not
  // compared.
  EXPECT_EQ(calls[1][9], '\x1E');
  EXPECT_EQ(calls[2], "font " + std::to_string(0x1111));
  EXPECT_EQ(calls[3], "draw 5,22 \x1EVelkor by the Velkor team");
  EXPECT_EQ(calls[4], "draw 5,32 \x1EVersion 1.000");
  EXPECT_EQ(calls[5], "font " + std::to_string(0x2222)) << "the default font comes back";

  fake_game().calls.clear();
  game::game_frame_count.set(115);
  overlay_text_draw();
  // From frame 115 on the banner is gone, and only the default font is set back.
  EXPECT_EQ(drawn(), std::vector<std::string>{"font " + std::to_string(0x2222)});
}

TEST_F(Overlay, ApmTextIsDrawnOnlyWithApmlive) {
  game::game_frame_count.set(500);
  overlay_text_draw();
  EXPECT_EQ(fake_game().calls_to("draw_text").size(), 0u);
  apmlive = 1;
  overlay_text_draw();
  auto calls = drawn();
  // The calls were not cleared after the first draw, so calls[0] is its default-font restore; the
  // second draw adds overlay font, APM text and default font.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1], "font " + std::to_string(0x1111));
  EXPECT_EQ(calls[2], "draw 544,17 \x12" "APM: 60    ");
}

TEST_F(Overlay, RefreshCoversTheApmAndTheBannerAreas) {
  game::game_frame_count.set(100);
  overlay_refresh();
  auto calls = fake_game().calls_to("refresh_rect");
  ASSERT_EQ(calls.size(), 2u);
  // Frame 100 refreshes two rectangles, the APM area first and then the banner area; frame 115
  // leaves one, and game state 0 leaves none.
  EXPECT_EQ(calls[0].values, (std::vector<u32>{10, 64, 16, 630}));
  EXPECT_EQ(calls[1].values, (std::vector<u32>{10, 5, 5, 256}));

  fake_game().calls.clear();
  game::game_frame_count.set(115);
  overlay_refresh();
  EXPECT_EQ(fake_game().calls_to("refresh_rect").size(), 1u);
  fake_game().calls.clear();
  game::game_state.set(0);
  overlay_refresh();
  EXPECT_TRUE(fake_game().calls.empty());
}

}  // namespace
