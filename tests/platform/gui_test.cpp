// The stand-in's window system as the Windows rules have it: classes, dialogs from a module's
// resources, menus, tree views, strings, and message loops that belong to threads.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/gui.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/stand_in_gui.h"
#include "platform/standin/strict.h"

namespace {

// A fixed handle value that only serves as the key for the resources added in SetUp.
// dialog_create, load_string and window_create all look them up by it.
plat::ModuleHandle const module = reinterpret_cast<plat::ModuleHandle>(0x20000000);

// dialog_item finds these controls by ids 10, 11 and 12. Positions and sizes are in dialog units
// and are turned into pixels when the dialog is built.
constexpr stand_in::DialogControl controls[] = {
    {10, "SysTreeView32", "", 0x50000000, 0, 0, 100, 50},
    {11, "Button", "Check", 0x40000003, 0, 60, 40, 10},  // hidden auto check box
    {12, "Button", "Push", 0x50000000, 50, 60, 40, 10},
};
// Dialog 7 holds the three controls above. The dialog test also asks for id 6, which has no
// template.
constexpr stand_in::DialogTemplate dialogs[] = {{7, 0x50000448, "MS Shell Dlg", 8, 120, 80, controls, 3}};
// Each popup runs up to its end_popup. The result is a bar of two menus: File holds Open, a
// separator and a grayed Gray, and View holds a checked Mark.
constexpr stand_in::MenuTemplateEntry entries[] = {
    {stand_in::MenuEntry::popup, "File", 0, 0},       {stand_in::MenuEntry::item, "Open", 100, 0},
    {stand_in::MenuEntry::separator, nullptr, 0, 0},  {stand_in::MenuEntry::item, "Gray", 101, plat::MENU_GRAYED},
    {stand_in::MenuEntry::end_popup, nullptr, 0, 0},  {stand_in::MenuEntry::popup, "View", 0, 0},
    {stand_in::MenuEntry::item, "Mark", 102, plat::MENU_CHECKED}, {stand_in::MenuEntry::end_popup, nullptr, 0, 0},
};
// The entry count comes from the array size, so adding entries needs no other change.
constexpr stand_in::MenuTemplate menus[] = {{8, entries, sizeof entries / sizeof entries[0]}};
constexpr stand_in::StringResource strings[] = {{9, "A window title"}};
// One dialog, one menu and one string, each with its count, registered under module.
constexpr stand_in::ModuleResources resources = {dialogs, 1, menus, 1, strings, 1};

// One call to recording_proc, together with the thread it ran on.
struct Received {
  u32 message;
  std::uintptr_t wparam;
  std::intptr_t lparam;
  std::thread::id thread;
  plat::Notification notification;  // WM_NOTIFY, read while it lasts
};
// Shared by every window in these tests and written from other threads, so every access holds
// received_mutex.
std::vector<Received> received;
std::mutex received_mutex;

// Records every message, whatever its window, and answers 1 to all of them.
std::intptr_t PLAT_CALLBACK recording_proc(plat::WindowHandle, u32 message, std::uintptr_t wparam, std::intptr_t lparam) {
  std::lock_guard lock(received_mutex);
  plat::Notification notification{};
  // The notification is copied during the call, because lparam can only be read through
  // notification_of while the message is being handled.
  if (message == plat::WM_NOTIFY_) notification = plat::notification_of(lparam);
  received.push_back({message, wparam, lparam, std::this_thread::get_id(), notification});
  return 1;
}

// Takes a snapshot of the message codes under the lock, so callers can compare them without
// holding it.
std::vector<u32> messages() {
  std::lock_guard lock(received_mutex);
  std::vector<u32> list;
  for (const Received& r : received) list.push_back(r.message);
  return list;
}

class Gui : public ::testing::Test {
 protected:
  // reset clears whatever the previous test left behind. The resources must therefore be added
  // again after it, before any window or dialog looks them up.
  void SetUp() override {
    stand_in::reset();
    stand_in::add_module_resources(module, &resources);
    std::lock_guard lock(received_mutex);
    received.clear();
  }
  plat::WindowHandle top_level() {
    // The 8 matches menu template 8, which the menu test finds on a window of this class.
    plat::window_class_register({0, recording_proc, module, 0, 8, "Test Class"});
    // Uses a lower-case spelling of the registered class name. Style 0 leaves the window hidden,
    // and the null parent makes it top-level.
    return plat::window_create(0, "test class", "title", 0, 1, 2, 3, 4, nullptr, module);
  }
};

TEST_F(Gui, ClassesAndWindowsFollowTheWindowsRules) {
  plat::WindowHandle window = top_level();
  ASSERT_NE(window, nullptr) << "class names are compared without regard to case";
  EXPECT_EQ(stand_in::window_view(window).text, "title");
  EXPECT_FALSE(stand_in::window_view(window).visible) << "no WS_VISIBLE";
  EXPECT_TRUE(plat::window_of_current_thread(window));

  // The same name in other case counts as taken, so this second registration fails.
  EXPECT_FALSE(plat::window_class_register({0, recording_proc, module, 0, 8, "TEST CLASS"}));
  EXPECT_EQ(plat::last_error(), 1410u);
  // An unregistered class name makes creation fail, with an error code of its own.
  EXPECT_EQ(plat::window_create(0, "Unknown", "", 0, 0, 0, 0, 0, nullptr, module), nullptr);
  EXPECT_EQ(plat::last_error(), 1407u);

  // window_show returns whether the window was visible before the call. It is false for the first
  // call, which shows the window, and true for the second, which hides it.
  EXPECT_FALSE(plat::window_show(window, plat::SW_SHOW_));
  EXPECT_TRUE(plat::window_show(window, plat::SW_HIDE_)) << "it was visible";
  EXPECT_FALSE(stand_in::window_view(window).visible);
  plat::window_destroy(window);
  EXPECT_FALSE(stand_in::window_view(window).exists);
}

TEST_F(Gui, StringsAreCutToTheBuffer) {
  char text[8];
  // Eight bytes hold 7 characters plus the terminator. "A window title" is cut to "A windo", and
  // the count returned is 7, not 14.
  EXPECT_EQ(plat::load_string(module, 9, text, sizeof text), 7u);
  EXPECT_STREQ(text, "A windo");
  // An unknown id returns 0 and still leaves an empty string in the buffer.
  EXPECT_EQ(plat::load_string(module, 99, text, sizeof text), 0u);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(plat::last_error(), 1814u);
  EXPECT_EQ(plat::load_string(nullptr, 9, text, sizeof text), 0u) << "another module has no such string";
}

TEST_F(Gui, DialogsComeFromTheModulesTemplate) {
  plat::WindowHandle parent = top_level();
  // The dialog's proc gets WM_INITDIALOG before dialog_create returns. Creating the parent window
  // records nothing, so that message is the only one.
  plat::WindowHandle dialog = plat::dialog_create(module, 7, parent, recording_proc);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(messages(), std::vector<u32>{plat::WM_INITDIALOG_});
  std::vector<plat::WindowHandle> children = stand_in::window_children(dialog);
  ASSERT_EQ(children.size(), 3u);
  stand_in::WindowView check = stand_in::window_view(plat::dialog_item(dialog, 11));
  EXPECT_EQ(check.class_name, "Button");
  EXPECT_EQ(check.text, "Check");
  EXPECT_FALSE(check.visible);
  // Worked through: x is 0; y is 60 × 13 / 8 = 97.5, rounded to 98; width is 40 × 6 / 4 = 60;
  // height is 10 × 13 / 8 = 16.25, rounded to 16.
  EXPECT_EQ((std::vector<i32>{check.x, check.y, check.width, check.height}), (std::vector<i32>{0, 98, 60, 16}))
      << "dialog units in pixels, by the base units 6 by 13 of an unscaled display";
  EXPECT_TRUE(stand_in::window_view(plat::dialog_item(dialog, 12)).visible);
  // No control has id 13, so the lookup fails with its own error code.
  EXPECT_EQ(plat::dialog_item(dialog, 13), nullptr);
  EXPECT_EQ(plat::last_error(), 1421u);

  // A hidden control cannot be clicked. Showing it first lets the next click through.
  EXPECT_FALSE(stand_in::click(plat::dialog_item(dialog, 11))) << "hidden";
  plat::window_show(plat::dialog_item(dialog, 11), plat::SW_SHOW_);
  ASSERT_TRUE(stand_in::click(plat::dialog_item(dialog, 11)));
  EXPECT_TRUE(plat::button_checked(dialog, 11)) << "an auto check box changes state";
  ASSERT_TRUE(stand_in::click(plat::dialog_item(dialog, 12)));
  EXPECT_FALSE(plat::button_checked(dialog, 12)) << "a push button has no state";
  std::lock_guard lock(received_mutex);
  // Three messages in all: WM_INITDIALOG, then one WM_COMMAND for each click that succeeded. The
  // refused click on the hidden box sent nothing.
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[1].message, plat::WM_COMMAND_);
  EXPECT_EQ(received[1].wparam, 11u) << "BN_CLICKED in the high word is 0";
  // lparam carries the handle of the clicked control.
  EXPECT_EQ(received[1].lparam, reinterpret_cast<std::intptr_t>(plat::dialog_item(dialog, 11)));

  // Template 6 does not exist, and the failure leaves the same code as a missing string.
  EXPECT_EQ(plat::dialog_create(module, 6, parent, recording_proc), nullptr);
  EXPECT_EQ(plat::last_error(), 1814u);
}

TEST_F(Gui, MenusComeFromTheClassAndChangeByCommand) {
  plat::WindowHandle window = top_level();
  // The window gets its menu from its class registration; window_create was given none.
  plat::MenuHandle menu = plat::window_menu(window);
  ASSERT_NE(menu, nullptr);
  // menu_bar lists the popups in order with their items, so items[1] of File is the separator
  // between Open and Gray.
  auto bar = stand_in::menu_bar(window);
  ASSERT_EQ(bar.size(), 2u);
  EXPECT_EQ(bar[0].text, "File");
  ASSERT_EQ(bar[0].items.size(), 3u);
  EXPECT_TRUE(bar[0].items[1].separator);
  EXPECT_EQ(bar[0].items[2].state, plat::MENU_GRAYED);
  EXPECT_EQ(bar[1].items[0].state, plat::MENU_CHECKED);

  // MENU_ENABLED sets Gray's state to 0, unchecking Mark clears its state to 0, and checking Open
  // gives it MENU_CHECKED.
  EXPECT_TRUE(plat::menu_item_set_state(menu, 101, plat::MENU_ENABLED));
  EXPECT_TRUE(plat::menu_item_check(menu, 102, false));
  EXPECT_TRUE(plat::menu_item_check(menu, 100, true));
  bar = stand_in::menu_bar(window);
  EXPECT_EQ(bar[0].items[2].state, 0u);
  EXPECT_EQ(bar[1].items[0].state, 0u);
  EXPECT_EQ(bar[0].items[0].state, plat::MENU_CHECKED);

  // An id absent from the menu and a null menu fail with different codes.
  EXPECT_FALSE(plat::menu_item_set_state(menu, 555, 0));
  EXPECT_EQ(plat::last_error(), 1456u);
  EXPECT_FALSE(plat::menu_item_check(nullptr, 100, true));
  EXPECT_EQ(plat::last_error(), 1401u);

  // Choosing an enabled item sends WM_COMMAND to the window. Once the item is grayed, the same
  // choice fails and sends nothing, so the record still holds one message.
  EXPECT_TRUE(stand_in::choose_menu_item(window, 100));
  EXPECT_EQ(messages().back(), plat::WM_COMMAND_);
  plat::menu_item_set_state(menu, 100, plat::MENU_GRAYED);
  EXPECT_FALSE(stand_in::choose_menu_item(window, 100)) << "a grayed item cannot be chosen";
  EXPECT_EQ(messages().size(), 1u);
}

TEST_F(Gui, TreeItemsNestAndASelectionIsNotifiedWhenItChanges) {
  plat::WindowHandle parent = top_level();
  plat::WindowHandle dialog = plat::dialog_create(module, 7, parent, recording_proc);
  plat::WindowHandle tree = plat::dialog_item(dialog, 10);
  // A null parent inserts at the root. "Group" and "Other" are roots, and the row is Group's only
  // child.
  plat::TreeItem group = plat::tree_insert(tree, nullptr, "Group");
  plat::TreeItem row = plat::tree_insert(tree, group, "a long row name");
  plat::tree_insert(tree, nullptr, "Other");
  // A handle that is not an item of this tree is refused as a parent and nothing is added, so the
  // root count stays at 2.
  EXPECT_EQ(plat::tree_insert(tree, reinterpret_cast<plat::TreeItem>(0x1234), "orphan"), nullptr);
  auto items = stand_in::tree_items(tree);
  ASSERT_EQ(items.size(), 2u);
  ASSERT_EQ(items[0].children.size(), 1u);
  EXPECT_EQ(items[0].children[0].text, "a long row name");
  EXPECT_EQ(stand_in::tree_find(tree, "a long row name"), row);

  // Seven bytes take six characters and the terminator, which gives "a long".
  char text[7];
  EXPECT_TRUE(plat::tree_item_text(tree, row, text, sizeof text));
  EXPECT_STREQ(text, "a long");
  // A null item yields no text.
  EXPECT_FALSE(plat::tree_item_text(tree, nullptr, text, sizeof text));

  // Nothing is selected until select_tree_item picks an item.
  EXPECT_EQ(plat::tree_selection(tree), nullptr);
  ASSERT_TRUE(stand_in::select_tree_item(tree, row));
  ASSERT_TRUE(stand_in::select_tree_item(tree, row));  // already selected: no notification
  EXPECT_EQ(plat::tree_selection(tree), row);
  std::lock_guard lock(received_mutex);
  // WM_INITDIALOG plus a single WM_NOTIFY, because selecting the same row a second time sent none.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].message, plat::WM_NOTIFY_);
  plat::Notification notification = received[1].notification;
  // control_id is the tree's dialog id 10, read from the copy made inside recording_proc.
  EXPECT_EQ(notification.control_id, 10u);
  EXPECT_EQ(notification.code, plat::TVN_SELCHANGED_);
}

// The window's thread: a message loop that runs until it sees WM_APP_.
void run_loop(plat::WindowHandle* window, std::atomic<bool>* ready) {
  // Registering and creating the window here makes this thread its owner, so posts and input for
  // the window wait for this loop.
  plat::window_class_register({0, recording_proc, module, 0, 8, "Loop Class"});
  *window = plat::window_create(0, "Loop Class", "", 0, 0, 0, 0, 0, nullptr, module);
  *ready = true;
  plat::Message message;
  while (plat::message_get(&message)) {
    plat::message_translate(&message);
    plat::message_dispatch(&message);
    // Each call to messages() takes the lock on its own. The loop ends right after dispatching
    // WM_APP_, which the test posts last.
    if (messages().size() > 0 && messages().back() == plat::WM_APP_) return;
  }
}

TEST_F(Gui, MessagesAndInputReachTheOwningThreadInOrder) {
  plat::WindowHandle window = nullptr;
  std::atomic<bool> ready{false};
  // run_loop stores the window before setting ready, so the wait below ends only once the handle
  // can be read.
  std::thread owner(run_loop, &window, &ready);
  while (!ready) plat::sleep_ms(1);
  std::thread::id owner_id = owner.get_id();
  // The test thread did not create the window, so the window does not belong to it.
  EXPECT_FALSE(plat::window_of_current_thread(window));

  // Both posts queue for the owner's loop. deliver then blocks until its input has run there,
  // after the messages posted earlier.
  ASSERT_TRUE(plat::message_post(window, plat::WM_APP_ + 1, 1, 0));
  ASSERT_TRUE(plat::message_post(window, plat::WM_APP_ + 2, 2, 0));
  std::thread::id ran_on;
  ASSERT_TRUE(stand_in::deliver(window, [&ran_on] { ran_on = std::this_thread::get_id(); }));
  EXPECT_EQ(ran_on, owner_id) << "input runs on the window's thread";
  EXPECT_EQ(messages(), (std::vector<u32>{plat::WM_APP_ + 1, plat::WM_APP_ + 2})) << "after what was posted before";
  {
    std::lock_guard lock(received_mutex);
    for (const Received& r : received) EXPECT_EQ(r.thread, owner_id);
  }
  // The proc answers WM_CLOSE with 1 and the window stays, which is why the post below still
  // succeeds.
  ASSERT_TRUE(stand_in::close_window(window));
  EXPECT_EQ(messages().back(), plat::WM_CLOSE_);

  // WM_APP_ makes run_loop return, so join can finish.
  ASSERT_TRUE(plat::message_post(window, plat::WM_APP_, 0, 0));
  owner.join();
  // With the loop gone, nobody takes the input within the 50 given, and deliver returns false.
  EXPECT_FALSE(stand_in::deliver(window, [] {}, 50)) << "nobody takes the window's input any more";
  plat::window_destroy(window);
  // After destruction both deliver and post fail, and the post leaves its own error code.
  EXPECT_FALSE(stand_in::deliver(window, [] {}));
  EXPECT_FALSE(plat::message_post(window, plat::WM_APP_, 0, 0));
  EXPECT_EQ(plat::last_error(), 1400u);
}

TEST_F(Gui, InputForTheCallersOwnWindowRunsAtOnce) {
  plat::WindowHandle window = top_level();
  bool ran = false;
  // On the window's own thread, deliver runs the input before returning, without any message loop.
  EXPECT_TRUE(stand_in::deliver(window, [&ran] { ran = true; }));
  EXPECT_TRUE(ran);
}

// What another thread sends (LB_ADDSTRING here) runs on the window's thread when that thread
// next takes messages; the sender waits for it meanwhile.
TEST_F(Gui, WhatAnotherThreadSendsRunsOnTheWindowsThread) {
  // The observers are captureless lambdas, so whatever they write must be static.
  static std::atomic<std::thread::id> added_on{};
  stand_in::set_listbox_observer([](plat::WindowHandle, const char*) { added_on = std::this_thread::get_id(); });
  static std::vector<std::string> faults;
  stand_in::set_fault_observer([](const char* text) { faults.emplace_back(text); });
  // Cleared after the observer is set, since the static keeps entries from any earlier run.
  faults.clear();

  plat::WindowHandle list = nullptr;
  // 1: the owner has a message loop; 2: it takes messages; 3: asked to stop taking them;
  // 4: it takes none; 5: done.
  std::atomic<int> stage{0};
  // The owner creates the list box, and peek_messages marks its thread as having a message loop.
  // From then on it moves through the stages the test thread sets.
  std::thread owner([&] {
    list = stand_in::create_window("ListBox", nullptr);
    stand_in::peek_messages();
    stage = 1;
    while (stage < 2) plat::sleep_ms(1);
    while (stage == 2) stand_in::wait_taking_messages(1);
    stage = 4;
    while (stage != 5) plat::sleep_ms(1);
  });
  while (stage < 1) plat::sleep_ms(1);

  std::atomic<bool> sent{false};
  std::thread sender([&] {
    // Blocks until the owner takes messages, which it does only from stage 2 on.
    plat::listbox_add_string(list, "first");
    sent = true;
  });
  // If the send did not wait, 100 ms is time enough for it to have finished.
  plat::sleep_ms(100);
  EXPECT_FALSE(sent) << "the sender waits for the window's thread";
  EXPECT_TRUE(stand_in::listbox_strings(list).empty());
  stage = 2;
  sender.join();
  EXPECT_EQ(added_on.load(), owner.get_id());
  EXPECT_EQ(stand_in::listbox_strings(list), std::vector<std::string>{"first"});

  // A window's thread that stops taking messages would hang the sender on Windows: a fault, and
  // the line still arrives.
  stand_in::set_send_timeout_ms(100);
  // At stage 3 the owner leaves its taking loop and sets stage 4, after which it only sleeps.
  stage = 3;
  while (stage != 4) plat::sleep_ms(1);
  // No thread takes messages now, so this send waits the 100 ms set above and reports one fault.
  // The string is still added.
  plat::listbox_add_string(list, "second");
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("not taken within 100 ms"), std::string::npos) << faults[0];
  EXPECT_EQ(stand_in::listbox_strings(list), (std::vector<std::string>{"first", "second"}));
  stage = 5;
  owner.join();
  // Cleared so that later tests do not write into faults.
  stand_in::set_fault_observer(nullptr);
}

TEST_F(Gui, WhatIsSentToAThreadWithoutAMessageLoopRunsAtOnce) {
  plat::WindowHandle list = stand_in::create_window("ListBox", nullptr);  // this thread never takes messages
  // The creating thread has never taken messages, so the send from another thread runs at once.
  std::thread([list] { plat::listbox_add_string(list, "line"); }).join();
  EXPECT_EQ(stand_in::listbox_strings(list), std::vector<std::string>{"line"});
}

TEST_F(Gui, PriorityClassIsRecordedAndObserved) {
  // Static because the captureless observer writes it.
  static u32 observed = 0;
  stand_in::set_priority_observer([](u32 priority) { observed = priority; });
  // After reset the class is normal until something sets it.
  EXPECT_EQ(stand_in::priority_class(), plat::NORMAL_PRIORITY_CLASS_);
  EXPECT_TRUE(plat::process_priority_set(plat::current_process(), plat::HIGH_PRIORITY_CLASS_));
  EXPECT_EQ(stand_in::priority_class(), plat::HIGH_PRIORITY_CLASS_);
  EXPECT_EQ(observed, plat::HIGH_PRIORITY_CLASS_);
}

}  // namespace
