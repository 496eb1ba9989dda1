// The configuration window's side of user32 and comctl32: a window of the plugin's class with
// menu 103, dialog 101 and its controls from the library's resources, the tree view, the log
// pane's edit control and the message queue.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "platform/gui.h"
#include "tests/platform/contract/side.h"
#include "ui/config_resources.h"

namespace {

// One message kept by window_proc, with its parameters as they arrived.
struct Seen {
  u32 message;
  std::uintptr_t wparam;
  std::intptr_t lparam;
};
// These globals are filled by the callbacks and read by the tests. SetUp clears them before each
// test.
std::vector<Seen> window_messages;
std::vector<plat::Notification> notifications;
bool dialog_initialised = false;

std::intptr_t PLAT_CALLBACK window_proc(plat::WindowHandle window, u32 message, std::uintptr_t wparam, std::intptr_t lparam) {
  // Only WM_DESTROY and messages from WM_APP up are recorded. The system's own traffic from
  // creating and showing the window therefore never shifts the indices the tests check.
  if (message == plat::WM_DESTROY_ || message >= plat::WM_APP_) window_messages.push_back({message, wparam, lparam});
  if (message == plat::WM_PAINT_) {
    // WM_PAINT is answered here through the platform call, not by the default procedure.
    plat::window_paint_nothing(window);
    return 0;
  }
  return plat::window_default_proc(window, message, wparam, lparam);
}

std::intptr_t PLAT_CALLBACK dialog_proc(plat::WindowHandle, u32 message, std::uintptr_t, std::intptr_t lparam) {
  if (message == plat::WM_INITDIALOG_) dialog_initialised = true;
  if (message == plat::WM_NOTIFY_) notifications.push_back(plat::notification_of(lparam));
  // A nonzero answer to WM_INITDIALOG lets the dialog manager give the focus to the first control
  // that takes it, which the Tab test relies on. Every other message is reported unhandled.
  return message == plat::WM_INITDIALOG_ ? 1 : 0;
}

struct Window : ::testing::Test {
  plat::ModuleHandle module = side::resource_module();
  plat::WindowHandle window = nullptr;

  // The tree view's common control is set up before any dialog holding a tree is made. The class
  // name carries the test's name, so each test registers a class of its own: registered classes
  // last for the whole process, and a second registration of a name fails.
  void SetUp() override {
    window_messages.clear();
    notifications.clear();
    dialog_initialised = false;
    ASSERT_TRUE(plat::common_controls_init_tree());
    std::string class_name = std::string(CONFIG_CLASS_NAME) + " " + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_TRUE(plat::window_class_register({plat::CS_HREDRAW_ | plat::CS_VREDRAW_, window_proc, module, IDI_CONFIG,
                                             IDR_CONFIG_MENU, class_name.c_str()}));
    EXPECT_FALSE(plat::window_class_register({0, window_proc, module, 0, IDR_CONFIG_MENU, class_name.c_str()}))
        << "a class is registered once";
    // A hidden tool window with a caption and system menu at 10,10, 400 by 500 pixels. Several
    // tests rely on that size.
    window = plat::window_create(plat::WS_EX_TOOLWINDOW_, class_name.c_str(), CONFIG_TITLE,
                                 plat::WS_POPUP_ | plat::WS_CAPTION_ | plat::WS_SYSMENU_, 10, 10, 400, 500, nullptr, module);
    ASSERT_NE(window, nullptr) << "error " << plat::last_error();
  }
  void TearDown() override {
    // A test that destroyed the window itself leaves a stale handle, so the handle is checked
    // first to avoid destroying it twice.
    if (window != nullptr && side::window_exists(window)) plat::window_destroy(window);
  }
};

// FindWindowA would see every process's windows; this search sees this process's only.
TEST_F(Window, TheOwnWindowSearchFindsThisProcesssWindowByClassInAnyCase) {
  std::string class_name = std::string(CONFIG_CLASS_NAME) + " " + ::testing::UnitTest::GetInstance()->current_test_info()->name();
  EXPECT_EQ(plat::window_find_own(class_name.c_str()), window);
  // Uppercases ASCII letters only, which checks that the search compares class names without
  // regard to case.
  for (char& c : class_name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  EXPECT_EQ(plat::window_find_own(class_name.c_str()), window);
  EXPECT_EQ(plat::window_find_own("VelkorNoSuchClass"), nullptr);
}

TEST_F(Window, StringsComeFromTheLibrarysTable) {
  char text[64];
  // load_string returns the number of characters copied without the terminator, and sizeof on the
  // literal minus one is that length.
  EXPECT_EQ(plat::load_string(module, IDS_CONFIG_TITLE, text, sizeof text), sizeof CONFIG_TITLE - 1);
  EXPECT_STREQ(text, CONFIG_TITLE);
  // A buffer of 6 holds 5 characters and the terminator, so the string is cut to "Velko".
  EXPECT_EQ(plat::load_string(module, IDS_CONFIG_CLASS, text, 6), 5u);
  EXPECT_STREQ(text, "Velko");
  // 999 is no string in the table, so nothing is copied and 0 comes back.
  EXPECT_EQ(plat::load_string(module, 999, text, sizeof text), 0u);
}

TEST_F(Window, TheWindowShowsItsMenuAndTakesItsMessagesInOrder) {
  char title[64];
  EXPECT_EQ(plat::window_get_text(window, title, sizeof title), sizeof CONFIG_TITLE - 1);
  EXPECT_STREQ(title, CONFIG_TITLE);
  EXPECT_FALSE(plat::window_visible(window)) << "created without WS_VISIBLE";
  // window_show returns whether the window was visible before, and here it was hidden.
  EXPECT_FALSE(plat::window_show(window, plat::SW_SHOW_)) << "it was hidden";
  EXPECT_TRUE(plat::window_visible(window));
  EXPECT_TRUE(plat::window_of_current_thread(window));

  ASSERT_NE(plat::window_menu(window), nullptr);
  u32 state = 0;
// These macros turn CONFIG_MENU into one check per item, while popups, separators and popup ends
// expand to nothing. The item's kind is compared as text: GRAYED expects MENU_GRAYED, CHECKED
// expects MENU_CHECKED, and anything else expects 0.
#define CHECK_POPUP(text)
#define CHECK_SEPARATOR
#define CHECK_END_POPUP
#define CHECK_ITEM(text, id, kind)                                                       \
  EXPECT_TRUE(side::menu_item_state(window, id, &state)) << text;                        \
  EXPECT_EQ(state, std::string(#kind) == "GRAYED"    ? u32{plat::MENU_GRAYED}            \
                   : std::string(#kind) == "CHECKED" ? u32{plat::MENU_CHECKED}           \
                                                     : u32{0}) << text;
  CONFIG_MENU(CHECK_POPUP, CHECK_ITEM, CHECK_SEPARATOR, CHECK_END_POPUP)
#undef CHECK_ITEM
#undef CHECK_POPUP
#undef CHECK_SEPARATOR
#undef CHECK_END_POPUP

  plat::MenuHandle menu = plat::window_menu(window);
  // The states are changed through the plugin's calls and read back through side::menu_item_state,
  // so each check crosses both paths.
  EXPECT_TRUE(plat::menu_item_set_state(menu, IDM_ENABLE_LAUNCHER, plat::MENU_GRAYED));
  EXPECT_TRUE(plat::menu_item_set_state(menu, IDM_DISABLE_LAUNCHER, plat::MENU_ENABLED));
  EXPECT_TRUE(plat::menu_item_check(menu, IDM_PRIORITY_HIGH, true));
  EXPECT_TRUE(plat::menu_item_check(menu, IDM_PRIORITY_NORMAL, false));
  EXPECT_TRUE(plat::menu_bar_redraw(window));
  for (auto [id, expected] : {std::pair<u32, u32>{IDM_ENABLE_LAUNCHER, plat::MENU_GRAYED}, {IDM_DISABLE_LAUNCHER, 0},
                              {IDM_PRIORITY_HIGH, plat::MENU_CHECKED}, {IDM_PRIORITY_NORMAL, 0}}) {
    EXPECT_TRUE(side::menu_item_state(window, id, &state));
    EXPECT_EQ(state, expected) << id;
  }
  // 12345 is no item of the menu.
  EXPECT_FALSE(plat::menu_item_set_state(menu, 12345, plat::MENU_GRAYED)) << "no such item";

  // Posted messages are dispatched first in, first out. Only these two reach the record, so they
  // sit at indices 0 and 1.
  ASSERT_TRUE(plat::message_post(window, plat::WM_APP_ + 1, 7, 9));
  ASSERT_TRUE(plat::message_post(window, plat::WM_APP_ + 2, 8, 10));
  side::take_messages();
  ASSERT_EQ(window_messages.size(), 2u);
  EXPECT_EQ(window_messages[0].message, plat::WM_APP_ + 1);
  EXPECT_EQ(window_messages[0].wparam, 7u);
  EXPECT_EQ(window_messages[1].lparam, 10);

  // Destroying the window sends WM_DESTROY before returning, so it is the last message recorded.
  plat::window_destroy(window);
  EXPECT_FALSE(side::window_exists(window));
  ASSERT_FALSE(window_messages.empty());
  EXPECT_EQ(window_messages.back().message, plat::WM_DESTROY_);
}

TEST_F(Window, TheDialogHasEveryControlOfItsTemplate) {
  // A control counts as visible only when its parents are visible too, so the window is shown
  // before the SHOWN checks.
  plat::window_show(window, plat::SW_SHOW_);
  // WM_INITDIALOG reaches dialog_proc before dialog_create returns, so the flag is already set.
  plat::WindowHandle dialog = plat::dialog_create(module, IDD_CONFIG, window, dialog_proc);
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog_initialised);
  EXPECT_EQ(plat::dialog_create(module, 999, window, dialog_proc), nullptr) << "no such dialog";

// Only the id and the shown column of each template row are checked. A row marked SHOWN must be
// visible, and any other mark must be hidden.
#define CHECK_CONTROL(id, class_name, text, style, shown, x, y, width, height)    \
  {                                                                                \
    plat::WindowHandle control = plat::dialog_item(dialog, id);                    \
    ASSERT_NE(control, nullptr) << #id;                                            \
    EXPECT_EQ(side::control_id(control), u32{id});                                 \
    EXPECT_EQ(plat::window_visible(control), std::string(#shown) == "SHOWN") << #id; \
  }
  CONFIG_DIALOG_CONTROLS(CHECK_CONTROL)
#undef CHECK_CONTROL
  EXPECT_EQ(plat::dialog_item(dialog, 4242), nullptr);

  // The on/off box starts unchecked.
  EXPECT_FALSE(plat::button_checked(dialog, IDC_ONOFF));
  plat::button_check(dialog, IDC_ONOFF, true);
  EXPECT_TRUE(plat::button_checked(dialog, IDC_ONOFF));
}

// The plugin sizes its window from the dialog's units, so the dialog fits at any display scaling.
TEST_F(Window, TheWindowIsSizedToHoldTheDialog) {
  plat::WindowHandle dialog = plat::dialog_create(module, IDD_CONFIG, window, dialog_proc);
  ASSERT_NE(dialog, nullptr);
  // The template's size in dialog units is turned into pixels with the dialog's own font. The
  // dialog window was made from the same units, so its outer size matches.
  i32 width = CONFIG_DIALOG_WIDTH, height = CONFIG_DIALOG_HEIGHT;
  ASSERT_TRUE(plat::dialog_units_to_pixels(dialog, &width, &height));
  i32 dialog_width = 0, dialog_height = 0;
  side::window_size(dialog, &dialog_width, &dialog_height);
  EXPECT_EQ(width, dialog_width) << "the dialog was made from the same units";
  EXPECT_EQ(height, dialog_height);

  // Once the client area is fitted to the dialog, the outer height also takes in the caption and
  // the menu bar.
  ASSERT_TRUE(plat::window_fit_client(window, width, height));
  i32 client_width = 0, client_height = 0;
  side::client_size(window, &client_width, &client_height);
  EXPECT_EQ(client_width, width);
  EXPECT_EQ(client_height, height) << "inside the caption and the menu bar";
  i32 outer_width = 0, outer_height = 0;
  side::window_size(window, &outer_width, &outer_height);
  EXPECT_GT(outer_height, height) << "the frame comes on top";
}

// MonitorFromWindow and GetMonitorInfoA's work area: the window keeps its size and comes to
// the middle of the work area of the other window's monitor, or of the primary monitor. Wine's
// null display has one monitor; the stand-in's second one is tried in the plugin's tests.
TEST_F(Window, AWindowIsCentredOnTheWorkAreaOfAnotherWindowsMonitor) {
  // This class name is the fixture's own for this test, so the class is already registered.
  plat::WindowHandle game = plat::window_create(0, CONFIG_CLASS_NAME " AWindowIsCentredOnTheWorkAreaOfAnotherWindowsMonitor",
                                                "game", plat::WS_POPUP_, 30, 40, 640, 480, nullptr, module);
  ASSERT_NE(game, nullptr);
  i32 area[4];
  side::primary_work_area(area);
  i32 width = 0, height = 0;
  side::window_size(window, &width, &height);
  // The expected point is the work area's origin plus half the space left over, with integer
  // division. For example, a work area 0,0,1024,768 and a 400 by 500 window give 312,134.
  const i32 centred[2] = {area[0] + (area[2] - area[0] - width) / 2, area[1] + (area[3] - area[1] - height) / 2};
  // A null neighbour means the primary monitor. With one monitor, both cases expect the same
  // point.
  for (plat::WindowHandle beside : {game, static_cast<plat::WindowHandle>(nullptr)}) {
    ASSERT_TRUE(plat::window_center_on_monitor(window, beside)) << beside;
    i32 x = 0, y = 0;
    side::window_position(window, &x, &y);
    EXPECT_EQ(x, centred[0]) << beside;
    EXPECT_EQ(y, centred[1]) << beside;
    i32 size[2] = {0, 0};
    side::window_size(window, &size[0], &size[1]);
    EXPECT_EQ(size[0], 400) << "the size is kept";
    EXPECT_EQ(size[1], 500);
  }
  plat::window_destroy(game);
  // The game window has been destroyed, so its handle names no window and the call fails.
  EXPECT_FALSE(plat::window_center_on_monitor(window, game)) << "no such window";
}

// ChangeWindowMessageFilterEx (Windows 7 on; Wine has it): the window lets a registered message
// through from programs of lower integrity.
TEST_F(Window, AWindowAllowsARegisteredMessageFromLowerIntegrity) {
  u32 taskbar_created = plat::register_window_message("TaskbarCreated");
  // Registered window messages are numbered from 0xC000 up.
  ASSERT_GE(taskbar_created, 0xC000u);
  EXPECT_TRUE(plat::window_allow_message(window, taskbar_created)) << "error " << plat::last_error();
}

// ExtractIconExA's small icon is made at the display's small-icon size (the tray shows it
// unscaled); a file that is no program has none.
TEST_F(Window, AProgramsIconComesAtTheSmallIconSize) {
  std::string program = side::program_with_icons();
  plat::IconHandle icon = plat::icon_extract_small(program.c_str(), 1);
  ASSERT_NE(icon, nullptr) << program;
  EXPECT_EQ(side::icon_width(icon), side::small_icon_size());
  std::string folder = side::fresh_folder();
  std::string text = folder + "\\notes.txt";
  // A text file holds no icon resources, and a missing file cannot be read, so both give null.
  std::FILE* file = plat::file_open(text.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fputs("no program", file);
  std::fclose(file);
  EXPECT_EQ(plat::icon_extract_small(text.c_str(), 0), nullptr) << "no program";
  EXPECT_EQ(plat::icon_extract_small((folder + "\\missing.exe").c_str(), 0), nullptr) << "no file";
}

// IsDialogMessage in a message loop: Tab takes the focus to the next shown control that takes
// it; other messages are not the dialog's.
TEST_F(Window, TabInTheLoopMovesTheFocusThroughTheDialog) {
  plat::window_show(window, plat::SW_SHOW_);
  plat::WindowHandle dialog = plat::dialog_create(module, IDD_CONFIG, window, dialog_proc);
  ASSERT_NE(dialog, nullptr);
  plat::WindowHandle tree = plat::dialog_item(dialog, IDC_TREE);
  plat::WindowHandle run = plat::dialog_item(dialog, IDC_RUN);
  EXPECT_EQ(side::focus(), tree) << "WM_INITDIALOG answered nonzero";
  // Tab skips hidden controls, so the run button is shown for the focus to reach it.
  plat::window_show(run, plat::SW_SHOW_);

  // The key press is posted to the tree and taken off the queue. dialog_message handles Tab as
  // navigation and reports the message as the dialog's.
  ASSERT_TRUE(plat::message_post(tree, plat::WM_KEYDOWN_, plat::VK_TAB_, 0));
  plat::Message message;
  ASSERT_TRUE(plat::message_get(&message));
  EXPECT_TRUE(plat::dialog_message(dialog, &message));
  EXPECT_EQ(side::focus(), run);

  // A message for the parent is not the dialog's, so it is dispatched here to reach window_proc.
  ASSERT_TRUE(plat::message_post(window, plat::WM_APP_ + 3, 0, 0));
  ASSERT_TRUE(plat::message_get(&message));
  EXPECT_FALSE(plat::dialog_message(dialog, &message)) << "a message of the dialog's parent";
  plat::message_dispatch(&message);
  ASSERT_FALSE(window_messages.empty());
  EXPECT_EQ(window_messages.back().message, plat::WM_APP_ + 3);
}

TEST_F(Window, TheLogPaneHoldsItsLinesAndReadsBackCut) {
  plat::WindowHandle dialog = plat::dialog_create(module, IDD_CONFIG, window, dialog_proc);
  ASSERT_NE(dialog, nullptr);
  // The two lines are 24 and 22 characters, 46 in all, which fits the 128-character buffer.
  const char* lines = "00:00:01 Velkor loaded\r\n00:00:02 second line\r\n";
  ASSERT_TRUE(plat::dialog_item_set_text(dialog, IDC_LOG, lines));
  plat::WindowHandle pane = plat::dialog_item(dialog, IDC_LOG);
  char text[128];
  EXPECT_EQ(plat::window_get_text(pane, text, sizeof text), std::string(lines).size());
  EXPECT_STREQ(text, lines);
  // A buffer of 9 holds 8 characters and the terminator, which gives the first time stamp.
  EXPECT_EQ(plat::window_get_text(pane, text, 9), 8u);
  EXPECT_STREQ(text, "00:00:01");
  EXPECT_TRUE(plat::window_set_text(pane, ""));
  EXPECT_EQ(plat::window_get_text(pane, text, sizeof text), 0u);
}

TEST_F(Window, TreeItemsNestAndAClickTellsTheDialog) {
  plat::WindowHandle dialog = plat::dialog_create(module, IDD_CONFIG, window, dialog_proc);
  ASSERT_NE(dialog, nullptr);
  plat::WindowHandle tree = plat::dialog_item(dialog, IDC_TREE);
  // A null parent puts the item at the root. The next insert nests "rwtplay" under "Replays".
  plat::TreeItem replays = plat::tree_insert(tree, nullptr, "Replays");
  plat::TreeItem rwtplay = plat::tree_insert(tree, replays, "rwtplay");
  plat::TreeItem other = plat::tree_insert(tree, nullptr, "Observer");
  ASSERT_TRUE(replays != nullptr && rwtplay != nullptr && other != nullptr);
  char text[16];
  ASSERT_TRUE(plat::tree_item_text(tree, rwtplay, text, sizeof text));
  EXPECT_STREQ(text, "rwtplay");
  // A buffer of 4 cuts "Replays" to "Rep".
  ASSERT_TRUE(plat::tree_item_text(tree, replays, text, 4));
  EXPECT_STREQ(text, "Rep");
  EXPECT_EQ(plat::tree_selection(tree), nullptr);

  ASSERT_TRUE(side::select_tree_item(tree, rwtplay));
  EXPECT_EQ(plat::tree_selection(tree), rwtplay);
  // Windows also tells of drawing and of the change to come; the change itself comes once.
  std::vector<plat::Notification> changes;
  for (const plat::Notification& n : notifications)
    if (n.code == plat::TVN_SELCHANGED_ || n.code == plat::TVN_SELCHANGEDW_) changes.push_back(n);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].control_id, u32{IDC_TREE});
}

// Shell_NotifyIconA with the first record (88 bytes): the tray keeps one icon per owner and id,
// and tells the owner of a double-click with the icon's callback message, its id and each mouse
// message in turn.
TEST_F(Window, TheTrayTellsTheIconsOwnerOfADoubleClick) {
  ASSERT_TRUE(side::tray_ready());
  constexpr u32 message_and_tip = 0x0005;  // NIF_MESSAGE | NIF_TIP
  plat::TrayIcon icon{88, window, 7, message_and_tip, plat::WM_APP_ + 5, nullptr, "Velkor"};
  // Before any icon is added, the tray has none to click.
  EXPECT_FALSE(side::tray_double_click()) << "an empty tray";
  ASSERT_TRUE(plat::tray_icon_add(&icon));
  EXPECT_FALSE(plat::tray_icon_add(&icon)) << "the same owner and id once";

  ASSERT_TRUE(side::tray_double_click());
  side::take_messages();
  const std::intptr_t mouse[] = {plat::WM_LBUTTONDOWN_, plat::WM_LBUTTONUP_, plat::WM_LBUTTONDBLCLK_, plat::WM_LBUTTONUP_};
  // Only callback messages (WM_APP + 5) are recorded, so exactly the four mouse messages are
  // expected, in order.
  ASSERT_EQ(window_messages.size(), std::size(mouse));
  for (std::size_t i = 0; i < std::size(mouse); ++i) {
    EXPECT_EQ(window_messages[i].message, plat::WM_APP_ + 5);
    EXPECT_EQ(window_messages[i].wparam, 7u);
    EXPECT_EQ(window_messages[i].lparam, mouse[i]) << i;
  }

  EXPECT_TRUE(plat::tray_icon_delete(&icon));
  EXPECT_FALSE(plat::tray_icon_delete(&icon)) << "already gone";
  EXPECT_FALSE(side::tray_double_click()) << "the tray is empty again";
}

// First-person positions are client coordinates: ScreenToClient and ClientToScreen go through the
// window's position, its border, caption and menu bar, for a framed window and for a full-screen
// style window without a frame, wherever the window is moved.
TEST_F(Window, ClientCoordinatesFollowTheWindowAndItsFrame) {
  std::string plain_class = std::string(CONFIG_CLASS_NAME) + " plain";
  ASSERT_TRUE(plat::window_class_register({0, window_proc, module, 0, 0, plain_class.c_str()}));
  plat::WindowHandle plain = plat::window_create(0, plain_class.c_str(), "plain", plat::WS_POPUP_, 30, 40, 200, 100, nullptr, module);
  ASSERT_NE(plain, nullptr);
  i32 outer_width = 0, outer_height = 0, client_width = 0, client_height = 0;
  side::window_size(window, &outer_width, &outer_height);
  side::client_size(window, &client_width, &client_height);
  // The left and right borders are taken as equal, and the bottom border as the same width. For
  // example, an outer size of 400 by 500 around a client area of 392 by 450 gives a border of 4
  // and a top of 46.
  i32 border = (outer_width - client_width) / 2;
  i32 top = outer_height - client_height - border;  // the top border, the caption and the menu bar
  ASSERT_GT(border, 0);
  ASSERT_GT(top, border) << "a caption and a menu bar";

  // Each case gives where a window is moved and where its client area should then start on screen.
  // The framed window's client area is offset by the border and the top. The plain popup has no
  // frame, so its client area starts at the window's corner.
  struct Case {
    plat::WindowHandle window;
    i32 left, top;  // where the window is moved
    i32 client_left, client_top;
  } cases[] = {
      {window, 10, 10, 10 + border, 10 + top},
      {window, 1924, 300, 1924 + border, 300 + top},  // on a second monitor to the right
      {plain, 30, 40, 30, 40},
      {plain, -1280, 0, -1280, 0},  // on a monitor to the left
  };
  for (const Case& c : cases) {
    side::window_move(c.window, c.left, c.top);
    i32 x = 5, y = 6;
    // Point 5,6 goes to the screen and back, so both directions of the conversion are checked.
    ASSERT_TRUE(plat::client_to_screen(c.window, &x, &y));
    EXPECT_EQ(x, c.client_left + 5) << c.left;
    EXPECT_EQ(y, c.client_top + 6) << c.left;
    ASSERT_TRUE(plat::screen_to_client(c.window, &x, &y));
    EXPECT_EQ(x, 5) << "back where it was";
    EXPECT_EQ(y, 6);
  }
  plat::window_destroy(plain);
}

}  // namespace
