// The whisper reply: who last whispered, the target fixed when the chat box opens, the hint
// after "\r" and the game's own whisper command sent by /r.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/command_parse.h"
#include "core/game_access.h"
#include "core/game_map.h"
#include "core/game_window.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "online/im_bridge.h"
#include "platform/standin/stand_in.h"
#include "state/match_state.h"
#include "tests/support/fake_game.h"

namespace {

std::vector<u32>& reached_keys() {
  static std::vector<u32> keys;
  return keys;
}

class WhisperReply : public ::testing::Test {
 protected:
  void SetUp() override {
    fresh_game();
    stand_in::reset();
    match.is_live_game = 1;
    game::game_state.set(3);
    std::strcpy(game::local_player_name.chars(), "Alice");
    last_whisperer[0] = reply_target[0] = '\0';
    // The chat entry box: its record and its text buffer.
    u32 box = game_scratch(0x100);
    box_text = game_scratch(0x100);
    game::chat_box.set(box);
    game::chat_box_record::text.set(box, box_text);
  }
  void TearDown() override {
    patches_installed = 0;
    match = MatchState{};
    last_whisperer[0] = reply_target[0] = '\0';
  }

  std::vector<std::string> shown() {
    chat_queue_drain();
    std::vector<std::string> lines = fake_game().printed();
    fake_game().calls.clear();
    return lines;
  }
  void box(bool open, const char* text) {
    game_store<u8>(game::chat_box_open.address, open ? 1 : 0);
    std::strcpy(game_chars(box_text), text);
  }
  std::vector<std::string> sent() {
    std::vector<std::string> texts;
    for (const GameCall& call : fake_game().calls_to("send_chat")) texts.push_back(call.text);
    return texts;
  }

  u32 box_text = 0;
};

TEST_F(WhisperReply, TheSenderOfAWhisperLineIsNoted) {
  const std::string name32(32, 'n');
  struct Case {
    std::string line;
    std::string noted;  // "Before" when the line is no whisper
  } cases[] = {
      {"<From: Player7> hi", "Player7"},
      {"<From:Player7> hi", "Player7"},
      {"<To: Bob> see you", "Bob"},
      {"<From: " + name32 + "> hi", name32},
      {"<From: " + name32 + "x> hi", "Before"},  // a name of 33 characters
      {"<From: Alice> hi", "Before"},            // the player's own name
      {"<From: ALICE> hi", "Before"},
      {"<From: > hi", "Before"},
      {"From: Player7> hi", "Before"},
      {"Player7: <From: x> hi", "Before"},
      {"<From Player7> hi", "Before"},
      {"<From: Player7 hi", "Before"},  // the text ends before the '>'
      {"<From:x", "Before"},            // one character after the ':'
      {"<From:xy", "Before"},
      {"<" + std::string(27, 'p') + ": Far> x", "Far"},  // the ':' is the 29th character
      {"<" + std::string(28, 'p') + ": Far> x", "Before"},
      {"", "Before"},
  };
  for (const Case& c : cases) {
    std::strcpy(last_whisperer, "Before");
    whisper_capture(c.line.c_str());
    EXPECT_EQ(std::string(last_whisperer), c.noted) << c.line;
  }
  whisper_capture(nullptr);
  EXPECT_TRUE(shown().empty());
}

TEST_F(WhisperReply, TheTargetIsFixedWhenTheChatBoxOpens) {
  whisper_reply_latch();
  EXPECT_STREQ(reply_target, "") << "nobody whispered yet";
  whisper_capture("<From: Player7> hi");
  EXPECT_STREQ(reply_target, "") << "not before the box opens";
  whisper_reply_latch();
  EXPECT_STREQ(reply_target, "Player7");
  whisper_capture("<From: Mallory> me too");
  EXPECT_STREQ(reply_target, "Player7") << "a whisper while the reply is typed changes nothing";
  EXPECT_STREQ(last_whisperer, "Mallory");
}

TEST_F(WhisperReply, TheHintFollowsBackslashRInTheBox) {
  box(true, "\\r");
  whisper_reply_hint();
  EXPECT_EQ(shown(), std::vector<std::string>{"No previous message detected: cant reply"});

  std::strcpy(reply_target, "Player7");
  whisper_reply_hint();
  EXPECT_EQ(shown(), std::vector<std::string>{"Replying to: \"Player7\""});
  for (const char* other : {"\\rx", "\\", "r", "/r", "\\R", ""}) {
    box(true, other);
    whisper_reply_hint();
    EXPECT_TRUE(shown().empty()) << other;
  }
}

// The game window's subclass: Enter with the box closed fixes the target, a space typed after
// "\r" shows the hint.
TEST_F(WhisperReply, TheGameWindowLatchesAndHints) {
  whisper_capture("<From: Player7> hi");
  box(true, "");
  game_window_proc(nullptr, plat::WM_KEYDOWN_, 0x0D, 0);
  EXPECT_STREQ(reply_target, "") << "Enter in an open box sends; it does not latch";
  box(false, "");
  game_window_proc(nullptr, plat::WM_KEYDOWN_, 0x0D, 0);
  EXPECT_STREQ(reply_target, "Player7");
  box(true, "\\r");
  game_window_proc(nullptr, plat::WM_KEYDOWN_, 0x20, 0);
  EXPECT_TRUE(shown().empty()) << "only the typed character counts";
  game_window_proc(nullptr, plat::WM_CHAR_, 0x20, 0);
  EXPECT_EQ(shown(), std::vector<std::string>{"Replying to: \"Player7\""});
}

// The open flag set while the game has no box record (its pointer 0): nothing is read from the
// record's place at address 0. A text pointer planted where its field would be (0x6A) shows a
// read: the hint would print after "\r", the editor keys would edit the planted text.
TEST_F(WhisperReply, AnOpenFlagWithoutTheBoxRecordReadsNothingAndKeysReachTheGame) {
  u32 planted = game_scratch(0x100);
  std::strcpy(game_chars(planted), "\\r");
  game_store<u32>(game::chat_box_record::text.offset, planted);
  game_store<u32>(game::chat_box_record::cursor, 2);
  std::strcpy(reply_target, "Player7");
  game::chat_box.set(0);
  game_store<u8>(game::chat_box_open.address, 1);
  chat_box_fetch();
  EXPECT_EQ(chat_box_text_address, 0u);
  EXPECT_EQ(chat_box_cursor_address, 0u);

  old_window_proc = [](plat::WindowHandle, u32, std::uintptr_t wparam, std::intptr_t) -> std::intptr_t {
    reached_keys().push_back(static_cast<u32>(wparam));
    return 0;
  };
  reached_keys().clear();
  for (u32 vk : {0x23u, 0x24u, 0x25u, 0x26u, 0x27u, 0x28u, 0x2Eu}) game_window_proc(nullptr, plat::WM_KEYDOWN_, vk, 0);
  game_window_proc(nullptr, plat::WM_CHAR_, 0x20, 0);
  old_window_proc = nullptr;
  EXPECT_EQ(reached_keys(), (std::vector<u32>{0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x2E, 0x20}));
  EXPECT_TRUE(shown().empty());
  EXPECT_STREQ(game_chars(planted), "\\r");
  EXPECT_EQ(game_load<u32>(game::chat_box_record::cursor), 2u);
}

TEST_F(WhisperReply, RSendsTheGamesWhisperCommandCutTo77Characters) {
  ASSERT_EQ(command_parse("/r see you"), 1u);
  EXPECT_EQ(shown(), std::vector<std::string>{"\x06No previous message detected: sending reply failed"});
  EXPECT_TRUE(sent().empty());

  std::strcpy(reply_target, "Player7");
  ASSERT_EQ(command_parse("/r see you"), 1u);
  const std::string long_message(100, 'm');
  ASSERT_EQ(command_parse(("/r " + long_message).c_str()), 1u);
  ASSERT_EQ(command_parse("/r %s%n"), 1u);
  EXPECT_EQ(sent(), (std::vector<std::string>{"/w Player7 see you", ("/w Player7 " + long_message).substr(0, 77),
                                              "/w Player7 %s%n"}));
  EXPECT_TRUE(shown().empty());
}

}  // namespace
