#include <thread>

#include "core/game_window.h"
#include "core/print.h"
#include "online/ladder_switch.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/stand_in_gui.h"
#include "state/settings.h"
#include "tests/ui/config_fixture.h"
#include "ui/config_dialog.h"
#include "ui/config_resources.h"
#include "ui/config_window.h"

namespace {

// The window on its own interface thread, as in the game: the test's input goes through that
// thread's message loop.
class InterfaceThread : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    window_found = 0;
    game = stand_in::create_window("SWarClass", nullptr);
    thread = plat::thread_start(config_window_thread, nullptr);
    ASSERT_NE(thread, nullptr);
    for (int i = 0; i < 2000 && window() == nullptr; ++i) plat::sleep_ms(5);
    ASSERT_NE(window(), nullptr);
    // The loop runs once it handles input.
    ASSERT_TRUE(stand_in::deliver(window(), [] {}));
  }
  void TearDown() override {
    end_thread();
    window_found = 0;
    ConfigTest::TearDown();
  }
  // The game closes: its window is gone, and the next message ends the loop.
  void end_thread() {
    if (thread == nullptr) return;
    window_found = 1;
    stand_in::destroy_window(game);
    plat::message_post(window(), plat::WM_NULL_, 0, 0);
    plat::thread_wait(thread);
    plat::thread_close(thread);
    thread = nullptr;
  }

  plat::WindowHandle game = nullptr;
  plat::ThreadHandle thread = nullptr;
};

TEST_F(InterfaceThread, StartsTheWindowAndRunsThePlayersInput) {
  EXPECT_EQ(logged().front(), "Starting Velkor interface...");
  EXPECT_FALSE(plat::window_of_current_thread(window()));
  EXPECT_EQ(launcher_enabled, 1u);

  plat::WindowHandle tree = control(IDC_TREE);
  ASSERT_TRUE(stand_in::select_tree_item(tree, stand_in::tree_find(tree, "unshift")));
  EXPECT_EQ(selected_row, 3);
  ASSERT_TRUE(stand_in::click(control(IDC_ONOFF)));
  EXPECT_EQ(unshift, 1u) << "switched on the interface thread before click returned";
  EXPECT_EQ(log_pane().back(), "unshift is on");
}

// The loop gives the dialog its keys: Tab goes round the shown controls that take it.
TEST_F(InterfaceThread, TabMovesTheFocusAmongTheShownControls) {
  plat::WindowHandle tree = control(IDC_TREE);
  EXPECT_EQ(stand_in::focus(), tree) << "the dialog's first control has the focus";
  ASSERT_TRUE(stand_in::select_tree_item(tree, stand_in::tree_find(tree, "rwtexport")));
  ASSERT_TRUE(shown(IDC_RUN));
  ASSERT_TRUE(stand_in::press_key(window(), plat::VK_TAB_));
  EXPECT_EQ(stand_in::focus(), control(IDC_RUN));
  ASSERT_TRUE(stand_in::press_key(window(), plat::VK_TAB_));
  EXPECT_EQ(stand_in::focus(), tree) << "round to the tree; the hidden controls and the log pane are passed";
  EXPECT_EQ(selected_row, 6) << "the key did not reach the tree as input";
}

TEST_F(InterfaceThread, LinesOfOtherThreadsReachThePaneThroughTheWindowsThread) {
  for (int i = 0; i < 3; ++i) chat_print(PRINT_LOG, "from the test thread %d", i);
  std::thread other([] { chat_print(PRINT_LOG, "from another thread"); });
  other.join();
  ASSERT_TRUE(stand_in::deliver(window(), [] {}));  // after the posted refresh
  EXPECT_EQ(log_pane(), (Lines{"Launcher enabled", "from the test thread 0", "from the test thread 1",
                               "from the test thread 2", "from another thread"}));
}

TEST_F(InterfaceThread, EndsWhenTheGameWindowIsGone) {
  end_thread();  // returns only once the thread has ended
  EXPECT_EQ(window(), nullptr) << "the window ends with its thread";
  chat_print(PRINT_LOG, "after the window");  // no pane to write to
  EXPECT_EQ(logged().back(), "after the window");
}

TEST_F(InterfaceThread, TheGameWindowNotYetFoundKeepsTheThread) {
  stand_in::destroy_window(game);  // window_found is still clear
  ASSERT_TRUE(plat::message_post(window(), plat::WM_NULL_, 0, 0));
  EXPECT_TRUE(stand_in::deliver(window(), [] {})) << "the loop goes on";
}

}  // namespace
