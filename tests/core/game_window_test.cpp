/*
 * Drives game_window_proc, the procedure the plugin puts on the game window, with key messages and
 * checks which it handles itself and which it forwards through old_window_proc. While the chat box
 * is open in a live game, the editing keys move a cursor kept in game memory and Up and Down
 * browse the lines stored with text_store_add, and those keys are swallowed. The unshift option
 * rewrites some keys for a French layout while the box is closed. Other tests cover finding and
 * subclassing the game window, the tray icon that finding adds, and the icon's size, owner and
 * error box.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/chat_box_editor.h"
#include "core/game_map.h"
#include "core/game_window.h"
#include "core/tray_icon.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/stand_in_gui.h"
#include "replay/text_store.h"
#include "state/match_state.h"
#include "state/settings.h"
#include "tests/support/fake_game.h"
#include "tests/support/temp_dir.h"

namespace {

// The standard Windows virtual-key codes of the editing and cursor keys.
enum : u32 { END = 0x23, HOME = 0x24, LEFT = 0x25, UP = 0x26, RIGHT = 0x27, DOWN = 0x28, DEL = 0x2E };

struct Message {
  u32 message;
  u32 wparam;
  bool operator==(const Message&) const = default;
};
// Every message forwarded to the game's procedure, in order; cleared in SetUp.
std::vector<Message> reached_game;

// Plays the game's own window procedure: it records what reaches it and returns 0.
std::intptr_t PLAT_CALLBACK game_procedure(plat::WindowHandle, u32 message, std::uintptr_t wparam, std::intptr_t) {
  reached_game.push_back({message, static_cast<u32>(wparam)});
  return 0;
}

// A game on screen with its chat box, and the game window subclassed by the plugin.
class GameWindow : public ::testing::Test {
 protected:
  // SetUp builds a live game in state 3 with the chat box record and its text in game memory, and
  // a game window whose previous procedure is game_procedure; the tests call game_window_proc
  // directly, and anything it passes on lands in reached_game.
  void SetUp() override {
    game_space_reset();
    stand_in::reset();
    text_store_reset();
    reached_game.clear();
    // Ends any history browse left by an earlier test, so every test starts with browsing off.
    chat_box_browse_end();
    unshift = 0;
    match = MatchState{};
    match.is_live_game = 1;
    game::game_state.set(3);
    box = game_scratch(0x100);
    text = game_scratch(0x100);
    game::chat_box.set(box);
    game::chat_box_record::text.set(box, text);
    window = stand_in::create_window("SWarClass", nullptr);
    plat::window_set_proc(window, game_procedure);
    old_window_proc = game_procedure;
    tray_icon_extracted = false;
  }

  // Opens the box through the game's flag, writes its text and puts the cursor at box + 0x94,
  // where chat_box_fetch also takes it from.
  void open_box(const std::string& content, u32 cursor) {
    game::chat_box_open.set(1);
    std::strcpy(game_chars(text), content.c_str());
    game_store<u32>(box + 0x94, cursor);
  }
  std::string box_text() const { return game_chars(text); }
  u32 box_cursor() const { return game_load<u32>(box + 0x94); }

  // A key-down by default, with lParam 0, sent straight to the plugin's procedure.
  void key(u32 vk, u32 message = plat::WM_KEYDOWN_) { game_window_proc(window, message, vk, 0); }

  u32 box = 0, text = 0;
  plat::WindowHandle window = nullptr;
};

// Cursor keys stay inside the text: Left at 0 and Right or Delete at the end change nothing.
// "cursor past the text" starts at 9 in a two-character text; Delete removes nothing and the
// cursor is pulled back to 2. Each key causes one chat_box_refresh, so a two-key case expects two.
TEST_F(GameWindow, EditorKeysMoveTheCursorAndNeverReachTheGame) {
  struct Case {
    const char* name;
    std::string before;
    u32 cursor;
    std::vector<u32> keys;
    std::string after;
    u32 after_cursor;
  } cases[] = {
      {"left at 0", "abc", 0, {LEFT}, "abc", 0},
      {"right at the end", "abc", 3, {RIGHT}, "abc", 3},
      {"delete at the end", "abc", 3, {DEL}, "abc", 3},
      {"home then delete", "abc", 2, {HOME, DEL}, "bc", 0},
      {"end", "abc", 1, {END}, "abc", 3},
      {"left, right", "abc", 2, {LEFT, LEFT, RIGHT}, "abc", 1},
      {"delete in the middle", "abcd", 1, {DEL, DEL}, "ad", 1},
      {"cursor past the text", "ab", 9, {DEL}, "ab", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    open_box(c.before, c.cursor);
    reached_game.clear();
    // Clearing the recorded calls for each case makes the refresh count belong to this case's keys
    // alone.
    fake_game().calls.clear();
    for (u32 vk : c.keys) key(vk);
    EXPECT_EQ(box_text(), c.after);
    EXPECT_EQ(box_cursor(), c.after_cursor);
    EXPECT_TRUE(reached_game.empty());
    EXPECT_EQ(fake_game().calls_to("chat_box_refresh").size(), c.keys.size()) << "the box is redrawn";
  }
}

TEST_F(GameWindow, OtherKeysAndKeyUpsReachTheGame) {
  // Only key-downs of editing keys are taken: a character, a key-up of Left and F1 all go on to
  // the game, and the cursor stays at 1.
  open_box("abc", 1);
  key('A', plat::WM_CHAR_);
  key(LEFT, plat::WM_KEYUP_);
  key(0x70);  // F1
  EXPECT_EQ(reached_game, (std::vector<Message>{{plat::WM_CHAR_, 'A'}, {plat::WM_KEYUP_, LEFT}, {plat::WM_KEYDOWN_, 0x70}}));
  EXPECT_EQ(box_cursor(), 1u);
}

TEST_F(GameWindow, UpWithAnEmptyHistoryIsSwallowedAndChangesNothing) {
  // Up is swallowed even when there is no history to show.
  open_box("typed", 2);
  key(UP);
  EXPECT_EQ(box_text(), "typed");
  EXPECT_EQ(box_cursor(), 2u);
  EXPECT_TRUE(reached_game.empty());
}

TEST_F(GameWindow, BrowsingTheHistoryBringsTheTypedTextBack) {
  // Three lines are stored; the first Up shows the newest, "three", with the cursor at its end, 5.
  // Down past the newest line brings back the text typed before browsing, "typed" with cursor 3,
  // and browsing ends.
  for (const char* line : {"one", "two", "three"}) text_store_add(10, line);
  key(0x0D);  // Enter opens the box (and starts the history at the newest line)
  reached_game.clear();
  // The typed text is written after Enter so that it is what the browse must later restore.
  open_box("typed", 3);
  key(UP);
  EXPECT_EQ(box_text(), "three");
  EXPECT_EQ(box_cursor(), 5u);
  key(UP);
  EXPECT_EQ(box_text(), "two");
  key(DOWN);
  EXPECT_EQ(box_text(), "three");
  EXPECT_EQ(chat_box_browsing(), 1u);
  key(DOWN);  // past the newest line
  EXPECT_EQ(box_text(), "typed");
  EXPECT_EQ(box_cursor(), 3u);
  EXPECT_EQ(chat_box_browsing(), 0u);
  EXPECT_TRUE(reached_game.empty());
}

TEST_F(GameWindow, HistoryLinesAreCutToWhatTheBoxHolds) {
  // A 100-character line comes back cut to 77 characters, with the cursor after the last one.
  text_store_add(10, std::string(100, 'x').c_str());
  open_box("", 0);
  key(UP);
  EXPECT_EQ(box_text(), std::string(77, 'x'));
  EXPECT_EQ(box_cursor(), 77u);
}

// Enter and Escape each end browsing and still reach the game; the next Up starts again from the
// newest line, "two", instead of going on from "one".
TEST_F(GameWindow, EnterAndEscapeEndBrowsingAndResyncTheHistory) {
  for (const char* line : {"one", "two"}) text_store_add(10, line);
  for (u32 end_key : {0x0Du, 0x1Bu}) {
    open_box("", 0);
    key(UP);
    key(UP);
    EXPECT_EQ(box_text(), "one");
    key(end_key);
    EXPECT_EQ(chat_box_browsing(), 0u);
    EXPECT_EQ(reached_game.back(), (Message{plat::WM_KEYDOWN_, end_key})) << "the game still gets the key";
    open_box("", 0);
    key(UP);
    EXPECT_EQ(box_text(), "two") << "a new browse starts from the newest line";
  }
}

// With the French layout and unshift on, characters of the digit row typed without Shift become
// digits, '&' to '1' and é to '2'; key-downs of '6' and '8' go on as character messages of those
// digits, while the key-down of '5' and the letter pass unchanged.
TEST_F(GameWindow, UnshiftMapsTheAzertyDigitRowWhileTheBoxIsClosed) {
  stand_in::set_keyboard_layout(stand_in::KeyboardLayout::french);
  unshift = 1;
  key('&', plat::WM_CHAR_);           // the first key of the digit row, without Shift
  key(0xE9, plat::WM_CHAR_);          // é: the second
  key('6');                           // key-down of the key whose unshifted character is '-'
  key('8');                           // ... and '_'
  key('5');                           // '(' : no conversion on key-down
  key('a', plat::WM_CHAR_);           // a letter stays
  EXPECT_EQ(reached_game, (std::vector<Message>{{plat::WM_CHAR_, '1'},
                                                {plat::WM_CHAR_, '2'},
                                                {plat::WM_CHAR_, '6'},
                                                {plat::WM_CHAR_, '8'},
                                                {plat::WM_KEYDOWN_, '5'},
                                                {plat::WM_CHAR_, 'a'}}));
}

// Unshift changes nothing when it is off, when the game state is not 3, or when the chat box is
// open; the Left key-down passes because in state 0 the editor does not take it.
TEST_F(GameWindow, WithoutUnshiftOrOutsideAGameEveryMessagePassesUnchanged) {
  stand_in::set_keyboard_layout(stand_in::KeyboardLayout::french);
  key('&', plat::WM_CHAR_);
  unshift = 1;
  game::game_state.set(0);
  key('&', plat::WM_CHAR_);
  game::chat_box_open.set(1);
  key(LEFT);
  game::game_state.set(3);
  key('&', plat::WM_CHAR_);  // the box is open: typed text stays as it is
  EXPECT_EQ(reached_game, (std::vector<Message>{{plat::WM_CHAR_, '&'},
                                                {plat::WM_CHAR_, '&'},
                                                {plat::WM_KEYDOWN_, LEFT},
                                                {plat::WM_CHAR_, '&'}}));
}

// Finding the window records it, sets its procedure to game_window_proc while keeping the old one
// in old_window_proc, shows it because it is not in front, and adds one tray icon. The icon comes
// from the program's own path, not the current folder, which is moved elsewhere to show that.
TEST_F(GameWindow, FindingTheWindowSubclassesItAndAddsTheTrayIcon) {
  TempDir dir, elsewhere;
  dir.write("StarCraft.exe", "MZ program");
  stand_in::set_executable_path(dir.file("StarCraft.exe").c_str());
  // The icon is the game's own program's, wherever the current folder is.
  stand_in::set_current_folder(elsewhere.path().c_str());
  // All search state is cleared so find_game_window runs as on a first start.
  tray_icon_extracted = false;
  game_window = nullptr;
  window_found = 0;
  find_attempts = 0;
  old_window_proc = nullptr;

  find_game_window();
  EXPECT_EQ(window_found.load(), 1);
  EXPECT_EQ(game_window, window);
  EXPECT_EQ(plat::window_get_proc(window), game_window_proc);
  EXPECT_EQ(old_window_proc, game_procedure);
  EXPECT_EQ(stand_in::show_normal_count(window), 1u) << "not the foreground window: shown";
  auto icons = stand_in::tray_icons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].size, 88u);
  EXPECT_EQ(icons[0].id, 1u);
  EXPECT_EQ(icons[0].flags, 7u);
  EXPECT_EQ(icons[0].callback_message, 0x652Fu);
  EXPECT_STREQ(icons[0].tip, "Velkor");

  // Removing the icon leaves the tray empty for later tests.
  EXPECT_TRUE(tray_icon_remove(0));
  EXPECT_TRUE(stand_in::tray_icons().empty());
}

// The tray shows the icon at the display's small-icon size: the game's icon is taken at that size
// rather than at the large size, which the tray would shrink.
class TrayIconSize : public GameWindow, public ::testing::WithParamInterface<std::pair<u32, i32>> {};

// The icon is taken at the small-icon size of each display scale: 16 pixels at 100 %, 20 at 125 %,
// 24 at 150 %, that is 16 times the percentage over 100.
TEST_P(TrayIconSize, TheIconIsTakenAtTheSmallIconSize) {
  auto [percent, pixels] = GetParam();
  stand_in::set_display_scale(percent);
  TempDir dir;
  dir.write("StarCraft.exe", "MZ program");
  stand_in::set_executable_path(dir.file("StarCraft.exe").c_str());
  tray_icon_show();
  auto icons = stand_in::tray_icons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(stand_in::icon_size(icons[0].icon), pixels) << "SM_CXSMICON at " << percent << " %";
  EXPECT_TRUE(tray_icon_remove(0));
}

INSTANTIATE_TEST_SUITE_P(DisplayScaling, TrayIconSize,
                         ::testing::Values(std::pair<u32, i32>{100, 16}, std::pair<u32, i32>{125, 20},
                                           std::pair<u32, i32>{150, 24}));

// A second game on the desktop: its window is above this game's, and FindWindowA would find it.
TEST_F(GameWindow, AnotherGamesWindowIsNeverTakenNorSubclassed) {
  TempDir dir;
  dir.write("StarCraft.exe", "MZ program");
  stand_in::set_executable_path(dir.file("StarCraft.exe").c_str());
  // With this process's window gone, only another process's window of the same class is left, and
  // it is not taken; once this process has one again, that one alone is subclassed.
  stand_in::destroy_window(window);
  plat::WindowHandle other = stand_in::create_other_process_window("SWarClass");
  game_window = nullptr;
  window_found = 0;
  find_attempts = 0;

  find_game_window();
  EXPECT_EQ(game_window, nullptr) << "only another process's window is there";
  EXPECT_EQ(window_found.load(), 0);
  EXPECT_EQ(game_window_exists(), nullptr);

  window = stand_in::create_window("SWarClass", nullptr);
  plat::window_set_proc(window, game_procedure);
  find_game_window();
  EXPECT_EQ(window_found.load(), 1);
  EXPECT_EQ(game_window, window);
  EXPECT_EQ(game_window_exists(), window);
  EXPECT_EQ(plat::window_get_proc(window), game_window_proc);
  // The other window's procedure was never set, so it still reads back as null.
  EXPECT_EQ(plat::window_get_proc(other), nullptr);
  EXPECT_TRUE(tray_icon_remove(0));
}

// Whether the owner is set before or after the icon is shown, the icon ends up owned by the
// plugin's window; after removal, setting an owner again does not bring the icon back.
TEST_F(GameWindow, TheIconBelongsToThePluginsWindowWhicheverComesFirst) {
  TempDir dir;
  dir.write("StarCraft.exe", "MZ program");
  stand_in::set_executable_path(dir.file("StarCraft.exe").c_str());
  plat::WindowHandle plugin_window = stand_in::create_window("Velkor Config", nullptr);
  for (bool window_first : {true, false}) {
    // In the second pass the icon is shown with no owner, and setting the owner afterwards must
    // move the icon onto it.
    tray_icon_set_owner(window_first ? plugin_window : nullptr);
    tray_icon_show();
    if (!window_first) {
      ASSERT_EQ(stand_in::tray_icons().size(), 1u);
      EXPECT_EQ(stand_in::tray_icons()[0].owner, nullptr);
      tray_icon_set_owner(plugin_window);
    }
    auto icons = stand_in::tray_icons();
    ASSERT_EQ(icons.size(), 1u) << window_first;
    EXPECT_EQ(icons[0].owner, plugin_window) << window_first;
    EXPECT_EQ(tray_icon_owner(), plugin_window);
    EXPECT_TRUE(tray_icon_remove(0));
    EXPECT_TRUE(stand_in::tray_icons().empty());
  }
  tray_icon_set_owner(plugin_window);
  EXPECT_TRUE(stand_in::tray_icons().empty()) << "a removed icon does not come back";
  // The owner is cleared so later tests start with none.
  tray_icon_set_owner(nullptr);
}

// find_attempts counts searches: starting at 100, one more failed search makes it 101, and after
// that find_game_window no longer searches, even though a matching window now exists.
TEST_F(GameWindow, SearchingStopsAfterAHundredAndOneFailures) {
  stand_in::destroy_window(window);
  game_window = nullptr;
  window_found = 0;
  find_attempts = 100;
  find_game_window();  // the 101st search
  EXPECT_EQ(find_attempts, 101u);
  window = stand_in::create_window("SWarClass", nullptr);
  find_game_window();
  EXPECT_EQ(game_window, nullptr) << "no more searching";
  EXPECT_EQ(window_found.load(), 0);
}

// The program file is missing at the first add, so its icon cannot be loaded; writing the file
// afterwards changes nothing because extraction is tried once, yet each add shows the error box
// again and no icon reaches the tray.
TEST_F(GameWindow, IconThatCannotBeLoadedIsReportedEachTimeWithoutANewExtraction) {
  TempDir dir;
  stand_in::set_executable_path(dir.file("StarCraft.exe").c_str());  // not there
  plat::TrayIcon record{};
  tray_icon_add(&record, nullptr, nullptr);
  dir.write("StarCraft.exe", "MZ program");  // too late: the icon is extracted once
  tray_icon_add(&record, nullptr, nullptr);
  auto boxes = stand_in::boxes();
  ASSERT_EQ(boxes.size(), 2u);
  for (const auto& shown : boxes) {
    EXPECT_EQ(shown.caption, "ExtractIcon error");
    EXPECT_EQ(shown.text, "An error has occured while loading the icon.");
  }
  EXPECT_TRUE(stand_in::tray_icons().empty());
}

}  // namespace
