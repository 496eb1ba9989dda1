/*
 * Checks the plugin's reads of game memory and windows: the copy of the replay path, the
 * game-state tests for being in a game or a lobby, the lookup of the account name inside the
 * loaded battle.snp module, and the appending of chat lines to a child of the SDlgDialog window.
 * Each test writes values through the game:: globals or builds windows and modules with stand_in
 * calls, then checks what the game_access functions return. The fixture's make_dialog builds the
 * parent dialog with a chosen number of Static children, because the child count decides whether
 * the chat screen counts as shown.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/game_access.h"
#include "core/game_map.h"
#include "platform/standin/stand_in.h"
#include "tests/support/fake_game.h"

namespace {

class GameAccess : public ::testing::Test {
 protected:
  // Clears the game memory space and the window and module state before each test; the chat test
  // below expects to start with no battle.snp module and no dialog.
  void SetUp() override {
    game_space_reset();
    stand_in::reset();
  }

  // A Battle.net dialog with `children` child windows.
  std::vector<plat::WindowHandle> make_dialog(int children) {
    // The dialog has no parent, and its children are created in order, so element 9 of the result
    // is the tenth child, the one the tests expect chat lines in.
    plat::WindowHandle dialog = stand_in::create_window("SDlgDialog", nullptr);
    std::vector<plat::WindowHandle> made;
    for (int i = 0; i < children; ++i) made.push_back(stand_in::create_window("Static", dialog));
    return made;
  }
};

// Windows names files without regard to case: FINAL.REP is a replay as much as final.rep.
TEST_F(GameAccess, ReplayPathNeedsRepInAnyCaseAndSaneLength) {
  // Accepted paths end in a dot and rep in any letter case and are at least six characters long;
  // the last case, 255 letters plus .rep, is 259 characters, which with its terminator fills the
  // 260-byte buffer exactly.
  struct Case {
    std::string path;
    bool accepted;
  } cases[] = {
      {"C:\\Games\\StarCraft\\maps\\replays\\LastReplay.rep", true},
      {"x.rep", false},  // five characters
      {"xy.rep", true},  // six
      {"C:\\Games\\StarCraft\\maps\\replays\\LastReplay.REP", true},
      {"C:\\Games\\StarCraft\\maps\\replays\\FINAL.REP", true},
      {"C:\\Games\\StarCraft\\maps\\replays\\Game.Rep", true},
      {"C:\\x.rEP", true},
      {"x.REP", false},  // five characters in any case
      {"C:\\replay.rep.txt", false},
      {"C:\\replay.REPX", false},
      {"C:\\replay.re", false},
      {"C:\\replay\xAErep", false},  // no dot
      {"", false},
      {std::string(255, 'a') + ".rep", true},  // 259 characters
  };
  for (const Case& c : cases) {
    // Zeroing all 260 bytes first terminates each path and leaves no tail of a longer earlier case
    // behind it.
    std::memset(game::replay_file_path.chars(), 0, 260);
    std::memcpy(game::replay_file_path.chars(), c.path.data(), c.path.size());
    const char* copy = current_replay_path();
    EXPECT_EQ(copy != nullptr, c.accepted) << c.path;
    if (copy != nullptr) {
      // The returned copy must equal the text written, yet be a different buffer from the game's
      // own.
      EXPECT_EQ(copy, c.path);
      EXPECT_NE(copy, game::replay_file_path.chars()) << "the caller gets the plugin's own copy";
    }
  }
}

TEST_F(GameAccess, ReplayPathWithoutTerminatorIsRefused) {
  // With all 260 bytes nonzero there is no terminator in the buffer, and the result is nullptr.
  std::memset(game::replay_file_path.chars(), 'a', 260);
  EXPECT_EQ(current_replay_path(), nullptr);
}

// Only state 3 counts as in a game; the lobby holds here only for state 0 with gate a at 0 and
// gate b nonzero, so {0,1,1} fails on gate a, {0,0,0} on gate b and {3,0,1} on the state.
TEST_F(GameAccess, InGameOnlyInState3AndLobbyNeedsBothGates) {
  for (u32 state : {0u, 1u, 2u, 4u, 0xFFFFFFFFu}) {
    game::game_state.set(state);
    EXPECT_FALSE(in_game()) << state;
  }
  game::game_state.set(3);
  EXPECT_TRUE(in_game());

  struct Gates {
    u32 state;
    u8 a, b;
    bool lobby;
  } cases[] = {{0, 0, 1, true}, {0, 1, 1, false}, {0, 0, 0, false}, {3, 0, 1, false}};
  for (const Gates& g : cases) {
    game::game_state.set(g.state);
    game::lobby_gate_a.set(g.a);
    game::lobby_gate_b.set(g.b);
    EXPECT_EQ(in_game_lobby(), g.lobby) << g.state << " " << int(g.a) << " " << int(g.b);
  }
}

// With no battle.snp module there is no account name and the chat screen counts as shown without
// any dialog; once a dialog has ten children the line goes to the tenth, which is redrawn once.
TEST_F(GameAccess, WithoutBattleSnpTheChatScreenCountsAsShownAndTheTenthChildGetsLines) {
  EXPECT_FALSE(battle_snp_loaded());
  EXPECT_EQ(bnet_account_name(), nullptr);
  EXPECT_TRUE(bnet_chat_screen_shown());

  bnet_chat_append("nobody hears this");  // no dialog at all: nothing happens

  auto children = make_dialog(10);
  bnet_chat_append("hello");
  EXPECT_EQ(stand_in::listbox_strings(children[9]), std::vector<std::string>{"hello"});
  EXPECT_EQ(stand_in::redraw_count(children[9]), 1u);
}

TEST_F(GameAccess, TheAccountNameIsReadWhereBattleSnpIsNow) {
  // The name lies at offset 0x3C538 from wherever the module is loaded; two images with different
  // names show the lookup follows the module's current base instead of keeping the first one.
  static char first[0x3C538 + 64] = {};
  static char second[0x3C538 + 64] = {};
  std::strcpy(first + 0x3C538, "Alice");
  std::strcpy(second + 0x3C538, "Bob");
  // The buffer starts as "stale" so the test can see that a failed copy leaves it empty.
  char name[64] = "stale";
  stand_in::add_module("battle.snp", first);
  ASSERT_TRUE(bnet_account_name_copy(name, sizeof name));
  EXPECT_STREQ(name, "Alice");

  stand_in::remove_module("battle.snp");  // the player left Battle.net
  EXPECT_FALSE(bnet_account_name_copy(name, sizeof name));
  EXPECT_STREQ(name, "");
  EXPECT_EQ(bnet_account_name(), nullptr);

  stand_in::add_module("battle.snp", second);  // and came back: loaded elsewhere
  // A size of 3 keeps two characters and the terminator: "Bob" becomes "Bo", and the copy still
  // reports success.
  ASSERT_TRUE(bnet_account_name_copy(name, 3));
  EXPECT_STREQ(name, "Bo");
  EXPECT_STREQ(bnet_account_name(), "Bob");
  stand_in::remove_module("battle.snp");
}

TEST_F(GameAccess, DialogWithFewerThanTenChildrenGetsNothing) {
  // Nine children means there is no tenth child, so no child gets the line.
  auto children = make_dialog(9);
  bnet_chat_append("hello");
  for (auto child : children) EXPECT_TRUE(stand_in::listbox_strings(child).empty());
}

// Once battle.snp is loaded, the chat screen counts as shown with 17 children but not with 16;
// with 16 the line is dropped even though a tenth child exists.
TEST_F(GameAccess, WithBattleSnpTheChatScreenNeedsSeventeenChildren) {
  static char module_image[0x3C538 + 32] = {};
  std::strcpy(module_image + 0x3C538, "Alice");
  // The module is registered under a full path and is still found.
  stand_in::add_module("C:\\Games\\StarCraft\\battle.snp", module_image);
  EXPECT_TRUE(battle_snp_loaded());
  ASSERT_NE(bnet_account_name(), nullptr);
  EXPECT_STREQ(bnet_account_name(), "Alice");

  EXPECT_FALSE(bnet_chat_screen_shown()) << "no dialog";
  auto sixteen = make_dialog(16);
  EXPECT_FALSE(bnet_chat_screen_shown());
  bnet_chat_append("lost");
  EXPECT_TRUE(stand_in::listbox_strings(sixteen[9]).empty());

  // A 17th child added to the existing dialog, found by its class, makes the screen count as
  // shown, and the line reaches the same tenth child.
  stand_in::create_window("Static", plat::window_find("SDlgDialog", nullptr));
  EXPECT_TRUE(bnet_chat_screen_shown());
  bnet_chat_append("seen");
  EXPECT_EQ(stand_in::listbox_strings(sixteen[9]), std::vector<std::string>{"seen"});
}

TEST_F(GameAccess, AnotherGamesBattleNetDialogGetsNoLine) {
  // A dialog of the same class in another process is passed over even with 17 children; only this
  // process's dialog gets the line.
  auto own = make_dialog(17);
  plat::WindowHandle other = stand_in::create_other_process_window("SDlgDialog");
  std::vector<plat::WindowHandle> others;
  for (int i = 0; i < 17; ++i) others.push_back(stand_in::create_window("Static", other));

  EXPECT_TRUE(bnet_chat_screen_shown());
  bnet_chat_append("mine");
  EXPECT_EQ(stand_in::listbox_strings(own[9]), std::vector<std::string>{"mine"});
  EXPECT_TRUE(stand_in::listbox_strings(others[9]).empty());
}

TEST_F(GameAccess, ChatBoxFetchStoresCursorAndTextAddresses) {
  // The cursor address is the record's address plus 0x94, and the text address is the pointer
  // stored in the record's text field.
  u32 box = game_scratch(0x100);
  u32 text = game_scratch(80);
  game::chat_box.set(box);
  game::chat_box_record::text.set(box, text);
  chat_box_fetch();
  EXPECT_EQ(chat_box_cursor_address, box + 0x94);
  EXPECT_EQ(chat_box_text_address, text);
}

}  // namespace
