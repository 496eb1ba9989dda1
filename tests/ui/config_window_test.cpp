/*
 * Tests the configuration window run on the test's own thread, so every click and key is handled
 * before the call returns. Start-up should build a hidden popup holding the dialog, the command
 * tree, the menu and the log pane, sized to the dialog at any display scale. Selecting a tree row
 * shows its help and control, the on/off box switches a setting, saves Velkor.ini and reports the
 * change, and Close and the tray icon hide and show the window. Further tests cover the window's
 * placement across monitors, the tray icon returning after an Explorer restart, creation failures
 * and trimming of the log pane. Each test inherits ConfigTest's SetUp state and calls start()
 * before reading controls.
 */
#include <string>
#include <vector>

#include "core/tray_icon.h"
#include "online/ladder_switch.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/stand_in_gui.h"
#include "state/settings.h"
#include "tests/ui/config_fixture.h"
#include "ui/config_dialog.h"
#include "ui/config_resources.h"
#include "ui/config_window.h"
#include "ui/resource_table.h"

namespace {

// The fixture's helper uses ASSERT inside a void function, which returns only from the helper, so
// callers wrap it in ASSERT_NO_FATAL_FAILURE.
class ConfigWindow : public ConfigTest {
 protected:
  // The window started, with the game's tray icon shown (the game's program has icons).
  void start_with_tray_icon() {
    // Gives the process an executable file to report and clears tray_icon_extracted, so
    // tray_icon_show works from this test's file and not from an earlier test's result.
    dir.write("StarCraft.exe", "MZ program");
    stand_in::set_executable_path(dir.file("StarCraft.exe").c_str());
    tray_icon_extracted = false;
    ASSERT_TRUE(start());
    tray_icon_show();
    ASSERT_EQ(stand_in::tray_icons().size(), 1u);
  }
};

TEST_F(ConfigWindow, StartUpBuildsTheHiddenWindowWithItsTreeAndMenu) {
  ASSERT_TRUE(start());
  stand_in::WindowView main = stand_in::window_view(window());
  EXPECT_EQ(main.text, "Velkor Config");
  EXPECT_EQ(main.class_name, "Velkor Config");
  EXPECT_FALSE(main.visible) << "starthidden is on by default";
  EXPECT_EQ(config_window_visible, 0);
  // A popup with a caption and system menu only, with no sizing border or minimise/maximise
  // styles.
  EXPECT_EQ(main.style, plat::WS_POPUP_ | plat::WS_CAPTION_ | plat::WS_SYSMENU_);
  // On the primary monitor the work area starts at 0, so centring is (right − width) / 2: a work
  // right edge of 1000 and a width of 400 would give x = 300.
  stand_in::MonitorView primary = stand_in::monitors().front();
  EXPECT_EQ((std::vector<i32>{main.x, main.y}),
            (std::vector<i32>{(primary.work_right - main.width) / 2, (primary.work_bottom - main.height) / 2}))
      << "no game window yet: centred on the primary monitor's work area";
  EXPECT_EQ(config_window_handle(), window());
  EXPECT_EQ(tray_icon_owner(), window());

  EXPECT_TRUE(stand_in::window_view(dialog()).visible) << "the dialog fills the window";
  // Row order within a group is command-table order, which is why selected_row values in later
  // tests do not follow the tree's visual order.
  EXPECT_EQ(tree(), (Lines{"Game Options: unshift, hiderally, obsmode, apmlive",
                           "Replay: rwtrecord, rwtplay, rwtexport, autoreplay, fprecord, fpplay, fpnext, saverep, fpemul",
                           "Anti-Cheat: bwac", "Programs control: bwchart, website, starthidden", "WGTour: alwayswgt"}))
      << "groups in group order, rows in table order, none of group -1";
  // With no row selected yet, the run button, on/off box, argument field and OK button are all
  // hidden.
  for (u32 id : {IDC_RUN, IDC_ONOFF, IDC_ARGUMENT, IDC_OK}) EXPECT_FALSE(shown(id)) << id;
  for (u32 id : {IDC_TREE, IDC_HELP_TEXT, IDC_LOG}) EXPECT_TRUE(shown(id)) << id;

  EXPECT_EQ(launcher_enabled, 1u);
  // Enable Launcher is grayed because the launcher is already enabled; Normal is the checked item
  // among the five priority entries.
  EXPECT_EQ(menu(), (Lines{"Enable Launcher grayed", "Disable Launcher", "-", "Log to WGTour", "Lowest", "Low",
                           "Normal checked", "High", "Highest"}));
  // Lines logged before the window existed, such as the start-up message, do not appear in the
  // pane.
  EXPECT_EQ(log_pane(), Lines{"Launcher enabled"}) << "the pane shows lines from the window's existence on";
}

// The window holds the whole dialog however the display is scaled (its first size in pixels
// clipped the dialog from 125 % on).
class ConfigWindowScaling : public ConfigTest, public ::testing::WithParamInterface<u32> {};

TEST_P(ConfigWindowScaling, TheWindowHoldsTheWholeDialog) {
  i32 percent = static_cast<i32>(GetParam());
  stand_in::set_display_scale(GetParam());
  ASSERT_TRUE(start());
  stand_in::WindowView main = stand_in::window_view(window());
  stand_in::WindowView pane = stand_in::window_view(dialog());
  // Base units are rounded to the nearest pixel: at 125 % they are (750+50)/100 = 8 and
  // (1625+50)/100 = 16, and at 150 % they are 9 and 20.
  i32 base_x = (6 * percent + 50) / 100, base_y = (13 * percent + 50) / 100;
  // Dialog units are converted with rounding: width × base_x / 4 and height × base_y / 8, each
  // rounded to the nearest pixel by the added half divisor.
  EXPECT_EQ(pane.width, (CONFIG_DIALOG_WIDTH * base_x + 2) / 4) << "dialog units by the base units";
  EXPECT_EQ(pane.height, (CONFIG_DIALOG_HEIGHT * base_y + 4) / 8);
  // The client area equals the dialog exactly, so nothing is clipped and there is no margin at any
  // scale.
  EXPECT_EQ(main.client_width, pane.width);
  EXPECT_EQ(main.client_height, pane.height);
}

INSTANTIATE_TEST_SUITE_P(Percent, ConfigWindowScaling, ::testing::Values(100u, 125u, 150u, 200u));

TEST_F(ConfigWindow, WithStarthiddenOffTheWindowIsShown) {
  starthidden = 0;
  ASSERT_TRUE(start());
  EXPECT_TRUE(stand_in::window_view(window()).visible);
  EXPECT_EQ(config_window_visible, 1);
}

TEST_F(ConfigWindow, TheLogInSwitchIsMarkedAtStartUp) {
  wgtour_login_switch = 1;  // alwayswgt
  ASSERT_TRUE(start());
  // Index 3 comes after the two launcher items and the separator.
  EXPECT_EQ(menu()[3], "Log to WGTour checked");
}

TEST_F(ConfigWindow, SelectingARowShowsItsHelpAndItsControl) {
  ASSERT_TRUE(start());
  struct Case {
    const char* name;
    i32 row;
    bool run_shown;
    bool box_shown;
    bool box_checked;
    const char* help;
  } cases[] = {
      {"apmlive", 21, false, true, false, "Shows APM Live in top right corner of the screen"},
      {"rwtplay", 2, false, true, true, "Show the game text durring the replay if available (Replay With Text)"},
      {"rwtexport", 6, true, false, false,
       "save the replay comments to a .txt file (in the same directory) and open it with notepad"},
      {"fprecord", 14, false, true, true,
       "Save the replay with first person data (grows replay size),\nYou cannot run this option on when the game "
       "already started"},
      {"alwayswgt", 18, false, true, false, "always try to login to WGTour when using Europe realm"},
  };
  for (const Case& c : cases) {
    plat::TreeItem item = stand_in::tree_find(control(IDC_TREE), c.name);
    ASSERT_NE(item, nullptr) << c.name;
    ASSERT_TRUE(stand_in::select_tree_item(control(IDC_TREE), item));
    EXPECT_EQ(selected_row, c.row) << c.name;
    EXPECT_EQ(stand_in::window_view(control(IDC_HELP_TEXT)).text, c.help) << c.name;
    EXPECT_EQ(shown(IDC_RUN), c.run_shown) << c.name;
    EXPECT_EQ(shown(IDC_ONOFF), c.box_shown) << c.name;
    if (c.box_shown) {
      EXPECT_EQ(stand_in::window_view(control(IDC_ONOFF)).checked, c.box_checked) << c.name;
    }
    // None of these rows uses the argument field or the OK button.
    EXPECT_FALSE(shown(IDC_ARGUMENT)) << "the argument field stays hidden";
    EXPECT_FALSE(shown(IDC_OK));
  }
}

TEST_F(ConfigWindow, SelectingAGroupShowsNoControlAndKeepsTheHelpText) {
  ASSERT_TRUE(start());
  plat::WindowHandle tree = control(IDC_TREE);
  // bwac is selected first so the box is visible before the group is selected, which must hide it.
  stand_in::select_tree_item(tree, stand_in::tree_find(tree, "bwac"));
  ASSERT_TRUE(shown(IDC_ONOFF));
  stand_in::select_tree_item(tree, stand_in::tree_find(tree, "Replay"));
  EXPECT_EQ(selected_row, -1);
  EXPECT_FALSE(shown(IDC_ONOFF));
  EXPECT_FALSE(shown(IDC_RUN));
  // rfind at position 0 tests for a prefix; the help text is still the one shown for bwac.
  EXPECT_EQ(stand_in::window_view(control(IDC_HELP_TEXT)).text.rfind("attempt to provide the same features", 0), 0u);
  EXPECT_FALSE(stand_in::click(control(IDC_ONOFF))) << "a hidden box cannot be clicked";
  // bwac keeps its value because the click on the hidden box did nothing.
  EXPECT_EQ(bwac, 1u);
}

TEST_F(ConfigWindow, OnOffSwitchesTheSettingSavesAndReportsIt) {
  // Set before start() so the box shows as checked as soon as the row is selected.
  apmlive = 1;
  ASSERT_TRUE(start());
  plat::WindowHandle tree = control(IDC_TREE);
  stand_in::select_tree_item(tree, stand_in::tree_find(tree, "apmlive"));
  EXPECT_TRUE(stand_in::window_view(control(IDC_ONOFF)).checked);

  ASSERT_TRUE(stand_in::click(control(IDC_ONOFF)));
  EXPECT_EQ(apmlive, 0u);
  EXPECT_FALSE(stand_in::window_view(control(IDC_ONOFF)).checked);
  // Only the changed key is written, with CR LF line ends, into the temporary folder that
  // game_directory points to.
  EXPECT_EQ(dir.read("Velkor.ini"), "[Velkor]\r\napmlive=0\r\n");
  EXPECT_EQ(log_pane().back(), "apmlive is off");

  ASSERT_TRUE(stand_in::click(control(IDC_ONOFF)));
  EXPECT_EQ(apmlive, 1u);
  EXPECT_EQ(dir.read("Velkor.ini"), "[Velkor]\r\napmlive=1\r\n");
  EXPECT_EQ(log_pane().back(), "apmlive is on");
}

TEST_F(ConfigWindow, RunCommandRunsTheRow) {
  ASSERT_TRUE(start());
  plat::WindowHandle tree = control(IDC_TREE);
  // fpnext has a run button rather than a box; SetUp left the game out of any replay, so the
  // command reports a note in the pane.
  stand_in::select_tree_item(tree, stand_in::tree_find(tree, "fpnext"));
  ASSERT_TRUE(shown(IDC_RUN));
  ASSERT_TRUE(stand_in::click(control(IDC_RUN)));
  EXPECT_EQ(log_pane().back(), "note: you are not in a replay");
}

TEST_F(ConfigWindow, CloseHidesAndTheTrayIconShowsAndHidesIt) {
  // The window starts shown so that Close has something to hide.
  starthidden = 0;
  dir.write("StarCraft.exe", "MZ program");
  stand_in::set_executable_path(dir.file("StarCraft.exe").c_str());
  tray_icon_extracted = false;
  ASSERT_TRUE(start());
  tray_icon_show();  // the game window was found
  ASSERT_EQ(stand_in::tray_icons().size(), 1u);
  EXPECT_EQ(stand_in::tray_icons()[0].owner, window());

  ASSERT_TRUE(stand_in::close_window(window()));
  EXPECT_FALSE(stand_in::window_view(window()).visible);
  EXPECT_EQ(config_window_visible, 0);
  ASSERT_NE(window(), nullptr) << "closing only hides";

  // Each double-click toggles the window; showing it also brings it to the foreground.
  ASSERT_TRUE(stand_in::tray_double_click());
  EXPECT_TRUE(stand_in::window_view(window()).visible);
  EXPECT_EQ(config_window_visible, 1);
  EXPECT_EQ(plat::foreground_window(), window());

  ASSERT_TRUE(stand_in::tray_double_click());
  EXPECT_FALSE(stand_in::window_view(window()).visible);
  EXPECT_EQ(config_window_visible, 0);
}

TEST_F(ConfigWindow, TheTrayIconComesBackWhenExplorerStartsAgain) {
  ASSERT_NO_FATAL_FAILURE(start_with_tray_icon());

  stand_in::explorer_restart();
  auto icons = stand_in::tray_icons();
  ASSERT_EQ(icons.size(), 1u);
  EXPECT_EQ(icons[0].owner, window());
  EXPECT_STREQ(icons[0].tip, "Velkor");

  // After removal, an Explorer restart does not bring the icon back, so only an icon that is still
  // shown is re-added.
  EXPECT_TRUE(tray_icon_remove(0));
  stand_in::explorer_restart();
  EXPECT_TRUE(stand_in::tray_icons().empty()) << "a removed icon stays removed";
}

// Run as administrator, the game's windows take Explorer's registered messages only where they
// allowed them (UIPI): the configuration window allows "TaskbarCreated".
TEST_F(ConfigWindow, AnElevatedGamesTrayIconComesBackWhenExplorerStartsAgain) {
  stand_in::set_elevated(true);
  ASSERT_NO_FATAL_FAILURE(start_with_tray_icon());

  stand_in::explorer_restart();
  auto icons = stand_in::tray_icons();
  ASSERT_EQ(icons.size(), 1u) << "TaskbarCreated reached the window";
  EXPECT_EQ(icons[0].owner, window());
}

// The window opens from the tray centred on the work area of the monitor that shows the game
// (the nearest one when the game's window lies off every monitor); later openings keep the place
// the player gave it.
struct GamePlace {
  const char* where;
  i32 x, y;
  std::size_t monitor;
};
class ConfigWindowPlace : public ConfigTest, public ::testing::WithParamInterface<GamePlace> {};

TEST_P(ConfigWindowPlace, TheWindowOpensCentredOnTheGamesMonitor) {
  const GamePlace& place = GetParam();
  stand_in::add_monitor(1024, 0, 1280, 1024);  // a second monitor to the right of the first
  dir.write("StarCraft.exe", "MZ program");
  stand_in::set_executable_path(dir.file("StarCraft.exe").c_str());
  tray_icon_extracted = false;
  ASSERT_TRUE(start());
  plat::WindowHandle game = stand_in::create_window("SWarClass", nullptr);  // the game's window comes later
  stand_in::set_window_position(game, place.x, place.y);
  // The icon is shown after the game's window exists, so opening from the tray can find the game's
  // monitor.
  tray_icon_show();

  ASSERT_TRUE(stand_in::tray_double_click());
  stand_in::WindowView main = stand_in::window_view(window());
  ASSERT_TRUE(main.visible);
  const stand_in::MonitorView m = stand_in::monitors().at(place.monitor);
  // The window is centred within the chosen monitor's work area: a work area from 1000 to 2000 and
  // a 400-wide window would give 1000 + (1000 − 400) / 2 = 1300.
  EXPECT_EQ((std::vector<i32>{main.x, main.y}),
            (std::vector<i32>{m.work_left + (m.work_right - m.work_left - main.width) / 2,
                              m.work_top + (m.work_bottom - m.work_top - main.height) / 2}))
      << place.where;

  // The two double-clicks below hide and then show the window again, and the position the player
  // gave it must survive this.
  stand_in::set_window_position(window(), 7, 9);  // the player moves it
  ASSERT_TRUE(stand_in::tray_double_click());
  ASSERT_TRUE(stand_in::tray_double_click());
  main = stand_in::window_view(window());
  EXPECT_EQ((std::vector<i32>{main.x, main.y}), (std::vector<i32>{7, 9})) << "shown again where it was";
}

INSTANTIATE_TEST_SUITE_P(Monitors, ConfigWindowPlace,
                         ::testing::Values(GamePlace{"on the first monitor", 100, 50, 0},
                                           GamePlace{"on the second monitor", 1200, 100, 1},
                                           GamePlace{"right of every monitor", 4000, 300, 1},
                                           GamePlace{"full screen on the first", 0, 0, 0}),
                         [](const ::testing::TestParamInfo<GamePlace>& place) {
                           // Spaces are removed because gtest parameter names may hold only
                           // letters, digits and underscores: "on the first monitor" becomes
                           // "onthefirstmonitor".
                           std::string name;
                           for (const char* c = place.param.where; *c != '\0'; ++c)
                             if (*c != ' ') name += *c;
                           return name;
                         });

TEST_F(ConfigWindow, OtherMouseMessagesOfTheTrayIconChangeNothing) {
  ASSERT_TRUE(start());
  // The tray callback is sent straight to the window procedure; unlike the double-click in other
  // tests, these mouse messages leave the window hidden.
  for (u32 mouse : {u32{plat::WM_LBUTTONDOWN_}, u32{plat::WM_LBUTTONUP_}, u32{0x0204} /* right button */})
    config_window_proc(window(), tray_callback_message, 1, mouse);
  EXPECT_FALSE(stand_in::window_view(window()).visible);
  // Handling WM_DESTROY directly returns 0 and leaves the window findable by its class.
  EXPECT_EQ(config_window_proc(window(), plat::WM_DESTROY_, 0, 0), 0);
  EXPECT_NE(window(), nullptr);
}

TEST_F(ConfigWindow, CreationFailuresAreReportedAndTheLauncherStaysOff) {
  struct Case {
    const char* name;
    bool tree_control_fails;
    bool resources;
    bool dialog;
    Lines lines;
  } cases[] = {
      {"tree control", true, true, true, {"Cant initialisate tree control", "Init instance failed"}},
      {"no resources", false, false, true, {"cant create main window", "Init instance failed"}},
      {"no dialog", false, true, false, {"cant create dialog", "Init instance failed"}},
  };
  // Built once: a copy of the real resources with no dialogs, so window creation succeeds but
  // dialog creation fails.
  static const stand_in::ModuleResources without_dialog = [] {
    stand_in::ModuleResources copy = velkor_module_resources;
    copy.dialog_count = 0;
    return copy;
  }();
  // Each case calls SetUp and TearDown itself so that every failed start-up begins from the same
  // fresh state and leaves nothing behind.
  for (const Case& c : cases) {
    SetUp();
    // Marks the log lines written so far as seen, so the comparison below holds only what start()
    // logged.
    logged();
    stand_in::set_common_controls_fail(c.tree_control_fails);
    // Registering null resources for the module makes the window class's resources unavailable, so
    // the main window cannot be created.
    if (!c.resources) stand_in::add_module_resources(reinterpret_cast<plat::ModuleHandle>(module), nullptr);
    if (!c.dialog) stand_in::add_module_resources(reinterpret_cast<plat::ModuleHandle>(module), &without_dialog);
    EXPECT_FALSE(start()) << c.name;
    EXPECT_EQ(logged(), c.lines) << c.name;
    EXPECT_EQ(window(), nullptr) << c.name;
    // SetUp cleared the flag, and a failed start-up must not set it.
    EXPECT_EQ(launcher_enabled, 0u) << c.name;
    TearDown();
  }
}

// The pane adds each line at its end, with the newest line in view, and loses its oldest lines
// past 21845 characters.
TEST_F(ConfigWindow, ALongPaneKeepsItsNewestLinesInView) {
  ASSERT_TRUE(start());
  // The pane is emptied and attached to the log so that only this test's lines count toward the
  // limit.
  plat::window_set_text(control(IDC_LOG), "");
  config_log_attach(control(IDC_LOG));
  auto line = [](int i) {
    std::string text = std::to_string(i);
    // Each line is its index followed by 'x' characters up to 98 characters, so 218 lines take
    // 21800 characters, which is under the 21845 limit.
    return text + std::string(98 - text.size(), 'x');  // with CR LF, 100 characters a line
  };
  for (int i = 0; i < 218; ++i) {
    config_log_append(line(i).c_str());
    auto view = stand_in::window_view(control(IDC_LOG));
    ASSERT_TRUE(view.newest_line_in_view) << i;
    ASSERT_EQ(view.selection_start, view.text.size()) << "the caret at the end";
  }
  EXPECT_EQ(log_pane().size(), 218u) << "21800 characters are kept";
  // The 219th line brings the total to 21900, so the oldest whole line is dropped and 21800
  // characters remain.
  config_log_append(line(218).c_str());
  Lines lines = log_pane();
  ASSERT_EQ(lines.size(), 218u) << "21900 characters: the oldest line goes";
  EXPECT_EQ(lines.front(), line(1));
  EXPECT_EQ(lines.back(), line(218));
  // "next" with CR LF adds 6 characters, giving 21806, which is still under the limit, so nothing
  // is dropped.
  config_log_append("next");
  lines = log_pane();
  ASSERT_EQ(lines.size(), 219u) << "21806 characters";
  EXPECT_EQ(lines.front(), line(1));
  EXPECT_EQ(lines.back(), "next");
  auto view = stand_in::window_view(control(IDC_LOG));
  EXPECT_TRUE(view.newest_line_in_view);
  EXPECT_EQ(view.text.size(), 21806u);
}

}  // namespace
