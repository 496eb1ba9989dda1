#include <thread>

#include "commands/command_parse.h"
#include "online/ladder_switch.h"
#include "online/wgt_session.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/stand_in_gui.h"
#include "tests/ui/config_fixture.h"
#include "ui/config_resources.h"
#include "ui/tray_menu.h"

namespace {

class TrayMenu : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    // Quiet is cleared before start and again in TearDown, because one test sets it and the
    // session outlives each test.
    wgt_session.quiet = 0;
    ASSERT_TRUE(start());
    logged();  // start-up's lines
  }
  void TearDown() override {
    wgt_session.quiet = 0;
    ConfigTest::TearDown();
  }
  // False when the item cannot be chosen: a grayed item, as the first test shows.
  bool choose(u32 id) { return stand_in::choose_menu_item(window(), id); }
};

TEST_F(TrayMenu, EnableAndDisableGrayEachOther) {
  // After start the launcher is enabled, so its Enable item is grayed.
  EXPECT_FALSE(choose(IDM_ENABLE_LAUNCHER)) << "grayed: a player cannot choose it";
  ASSERT_TRUE(choose(IDM_DISABLE_LAUNCHER));
  EXPECT_EQ(launcher_enabled, 0u);
  EXPECT_EQ(menu()[0], "Enable Launcher");
  EXPECT_EQ(menu()[1], "Disable Launcher grayed");
  EXPECT_EQ(logged(), Lines{"Launcher disabled"});

  ASSERT_TRUE(choose(IDM_ENABLE_LAUNCHER));
  EXPECT_EQ(launcher_enabled, 1u);
  EXPECT_EQ(menu()[0], "Enable Launcher grayed");
  EXPECT_EQ(menu()[1], "Disable Launcher");
  EXPECT_EQ(logged(), Lines{"Launcher enabled"});
  // One redraw at least for each of the two changes.
  EXPECT_GE(stand_in::menu_bar_redraw_count(window()), 2u);
}

TEST_F(TrayMenu, QuietLauncherChangesWriteNoLine) {
  wgt_session.quiet = 1;
  launcher_disable();
  launcher_enable();
  EXPECT_EQ(launcher_enabled, 1u);
  EXPECT_EQ(logged(), Lines{});
}

TEST_F(TrayMenu, NothingChangesDuringAGameOrInTheLobby) {
  // In a game or the lobby, chosen items still count as chosen but switch nothing, and direct
  // calls are ignored too; the same calls take effect once out of the game.
  for (bool lobby : {false, true}) {
    lobby ? in_lobby() : in_game();
    Lines before = menu();
    ASSERT_TRUE(choose(IDM_DISABLE_LAUNCHER)) << lobby;
    launcher_disable();  // as the ladder client calls it
    EXPECT_EQ(launcher_enabled, 1u) << lobby;
    ASSERT_TRUE(choose(IDM_LOG_TO_WGTOUR));
    EXPECT_EQ(wgtour_login_switch, 0u) << lobby;
    EXPECT_EQ(menu(), before) << lobby;
    out_of_game();
    launcher_disable();
    lobby ? in_lobby() : in_game();
    launcher_enable();
    EXPECT_EQ(launcher_enabled, 0u) << lobby;
    out_of_game();
    launcher_enable();
    // Only the two calls made out of the game write lines.
    EXPECT_EQ(logged(), (Lines{"Launcher disabled", "Launcher enabled"})) << lobby;
  }
}

TEST_F(TrayMenu, LogToWgtourInvertsTheSwitchAndStartsTheLauncherAgain) {
  ASSERT_TRUE(choose(IDM_LOG_TO_WGTOUR));
  EXPECT_EQ(wgtour_login_switch, 1u);
  EXPECT_EQ(menu()[3], "Log to WGTour checked");
  // With the launcher enabled, inverting the switch disables and re-enables it, which writes both
  // lines.
  EXPECT_EQ(logged(), (Lines{"Launcher disabled", "Launcher enabled"})) << "the ladder logs in again";
  EXPECT_EQ(launcher_enabled, 1u);

  launcher_disable();
  logged();
  // Inverting 7 must give 0, not 6 or a bitwise complement.
  wgtour_login_switch = 7;  // anything but 0 counts as on
  ASSERT_TRUE(choose(IDM_LOG_TO_WGTOUR));
  EXPECT_EQ(wgtour_login_switch, 0u);
  EXPECT_EQ(menu()[3], "Log to WGTour");
  EXPECT_EQ(logged(), Lines{}) << "a disabled launcher stays so";
  EXPECT_EQ(launcher_enabled, 0u);
}

TEST_F(TrayMenu, AlwayswgtRefreshesTheCheckMark) {
  wgtour_login_switch = 1;
  command_parse("/alwayswgt on");
  EXPECT_EQ(menu()[3], "Log to WGTour checked");
}

TEST_F(TrayMenu, PriorityItemsSetTheClassAndMoveTheCheckMark) {
  struct Case {
    u32 id;
    u32 priority_class;
    std::size_t item;  // index in menu()
  } cases[] = {
      {IDM_PRIORITY_LOWEST, 0x40, 4},  {IDM_PRIORITY_LOW, 0x4000, 5},      {IDM_PRIORITY_HIGH, 0x8000, 7},
      {IDM_PRIORITY_HIGHEST, 0x80, 8}, {IDM_PRIORITY_NORMAL, 0x20, 6},
  };
  // Normal comes last, so the loop leaves the priority as it found it at start.
  for (const Case& c : cases) {
    ASSERT_TRUE(choose(c.id));
    EXPECT_EQ(stand_in::priority_class(), c.priority_class);
    Lines items = menu();
    // Items 4 to 8 are the five priority items; exactly the chosen one carries the check.
    for (std::size_t i = 4; i < 9; ++i)
      EXPECT_EQ(items[i].ends_with(" checked"), i == c.item) << c.id << " " << items[i];
  }
}

TEST_F(TrayMenu, MenuStateFailuresAreReportedAndLeaveTheRestAlone) {
  // Without the Disable item, graying fails; the failure is logged before the switch's own line,
  // and the switch and the Enable item still change.
  stand_in::menu_remove_item(window(), IDM_DISABLE_LAUNCHER);
  launcher_disable();
  EXPECT_EQ(logged(), (Lines{"Graying failed with 1456", "Launcher disabled"}));
  EXPECT_EQ(menu()[0], "Enable Launcher");
  EXPECT_EQ(launcher_enabled, 0u);

  stand_in::menu_remove_item(window(), IDM_LOG_TO_WGTOUR);
  wgtour_login_menu_refresh();
  EXPECT_EQ(logged(), Lines{"Toggling WGT state failed with 1456"});
}

TEST_F(TrayMenu, OtherThreadsSwitchTheLauncherAndItsItems) {
  std::thread ladder([] { launcher_disable(); });
  ladder.join();
  EXPECT_EQ(launcher_enabled, 0u);
  EXPECT_EQ(menu()[1], "Disable Launcher grayed");
  EXPECT_EQ(logged(), Lines{"Launcher disabled"});
}

// With no window attached, the switches and the priority still change, and no menu failure is
// logged.
TEST_F(TrayMenu, WithoutTheWindowTheSwitchesStillWorkAndNothingIsReported) {
  tray_menu_attach(nullptr);
  launcher_disable();
  wgtour_login_menu_refresh();
  priority_choose(IDM_PRIORITY_HIGH);
  EXPECT_EQ(launcher_enabled, 0u);
  EXPECT_EQ(stand_in::priority_class(), 0x8000u);
  EXPECT_EQ(logged(), Lines{"Launcher disabled"});
}

}  // namespace
