#include <gtest/gtest.h>

#include <set>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/game_map.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "online/wgt_session.h"
#include "platform/dynamic.h"
#include "platform/standin/stand_in.h"
#include "platform/standin/strict.h"
#include "plugin/lifecycle.h"
#include "tests/core/exports.h"
#include "tests/support/fake_game.h"
#include "tests/support/temp_dir.h"

namespace {

plat::ModuleHandle const instance = reinterpret_cast<plat::ModuleHandle>(0x10000000);

std::vector<std::string> faults;

// The entry point as Windows calls it: under the loader lock; reserved is not null at the
// detach of the process's end.
int entry_under_loader_lock(u32 reason, void* reserved = nullptr) {
  stand_in::loader_lock_enter();
  int answer = DllMain(instance, reason, reserved);
  stand_in::loader_lock_leave();
  return answer;
}

// Another thread holds the ladder lock until the end of the scope: a transfer that hangs or,
// at the process's end, a holder that Windows ended there.
class LadderLockHolder {
 public:
  LadderLockHolder() {
    while (!taken_) plat::sleep_ms(1);
  }
  ~LadderLockHolder() {
    let_go_ = true;
    thread_.join();
  }
  LadderLockHolder(const LadderLockHolder&) = delete;
  LadderLockHolder& operator=(const LadderLockHolder&) = delete;

 private:
  std::atomic<bool> taken_{false};
  std::atomic<bool> let_go_{false};
  std::thread thread_{[this] {
    wgt_lock_acquire("login");
    taken_ = true;
    while (!let_go_) plat::sleep_ms(1);
    wgt_lock_release(false);
  }};
};

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    game_space_reset();
    stand_in::reset();
    module_handle = nullptr;
    game_process = nullptr;
    game_directory[0] = log_path[0] = '\0';
    log_enabled = 0;
    patches_installed = 0;
    log_banner_written = false;
    faults.clear();
    stand_in::set_fault_observer([](const char* text) { faults.emplace_back(text); });
    game_image({});
  }
  void TearDown() override { stand_in::set_fault_observer(nullptr); }

  // The start-up's thread finishes after the attach: waits (at most 10 s) for its last line.
  bool wait_for_log_line(const std::string& wanted) {
    for (int i = 0; i < 1000; ++i) {
      for (const std::string& line : log_lines())
        if (line == wanted) return true;
      plat::sleep_ms(10);
    }
    return false;
  }
  bool wait_for_boxes(std::size_t count) {
    for (int i = 0; i < 1000 && stand_in::boxes().size() < count; ++i) plat::sleep_ms(10);
    return stand_in::boxes().size() >= count;
  }

  void host(const std::string& exe_name) { stand_in::set_executable_path(dir.file(exe_name).c_str()); }

  // The game's image as the system mapped it, with its version resource.
  static void game_image(const stand_in::ExecutableVersion& version) {
    std::vector<u8> headers = stand_in::image_headers(version);
    std::memcpy(game_bytes(game::image_base), headers.data(), headers.size());
  }

  // The launcher's part: ApplyPatch on the suspended game; what the launcher wrote is then the
  // game's memory, whose start-up loads the plugin.
  bool launch(const stand_in::ExecutableVersion& version) {
    constexpr u32 image_span = 0x00100000;
    plat::ProcessHandle game = stand_in::create_suspended_game(version, image_span, true);
    bool patched = ApplyPatch(game);
    std::memcpy(game_bytes(game::image_base), stand_in::fake_process_memory(game), image_span);
    u32 code = 0;
    ended_with = stand_in::fake_process_ended(game, &code) ? static_cast<int>(code) : -1;
    stand_in::destroy_fake_process(game);
    return patched;
  }
  int ended_with = -1;  // the launched game's exit code when the launcher ended it

  std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    std::string log = dir.read("velkor-debug.txt");
    for (std::size_t at = 0, end; (end = log.find('\n', at)) != std::string::npos; at = end + 1) {
      std::string line = log.substr(at, end - at);
      std::size_t arrow = line.find("-> ");
      if (arrow != std::string::npos) lines.push_back(line.substr(arrow + 3));
    }
    return lines;
  }

  // The lines of the start-up itself: the threads it starts write theirs at their own pace.
  std::vector<std::string> startup_lines() {
    static const std::set<std::string> thread_lines = {"Starting Velkor interface...", "cant create main window",
                                                       "Init instance failed", "Launcher enabled",
                                                       "Launcher thread starting.", "Scanning for open Battle.Net connections..."};
    std::vector<std::string> lines;
    for (const std::string& line : log_lines())
      if (thread_lines.count(line) == 0) lines.push_back(line);
    return lines;
  }

  std::vector<std::string> box_texts() {
    std::vector<std::string> texts;
    for (const auto& box : stand_in::boxes()) texts.push_back(box.caption + ": " + box.text);
    return texts;
  }

  TempDir dir;
};

TEST_F(Lifecycle, InTheLaunchersProcessAttachDoesNothingAndExportsStillAnswer) {
  host("Chaoslauncher.exe");
  EXPECT_EQ(DllMain(instance, DLL_ATTACH, nullptr), 1);
  EXPECT_EQ(module_handle, nullptr);
  EXPECT_EQ(log_enabled.load(), 0u);
  EXPECT_EQ(fake_game().install_patches_calls, 0);
  EXPECT_TRUE(stand_in::boxes().empty());
  EXPECT_EQ(QPLGetBuildversion(), 97);

  EXPECT_EQ(entry_under_loader_lock(DLL_DETACH), 1) << "nothing was started there: nothing to end";
  EXPECT_EQ(dir.read("velkor-debug.txt"), "");
  EXPECT_TRUE(stand_in::tray_icons().empty());
  EXPECT_EQ(faults, std::vector<std::string>{}) << "no tray call with an empty record";
}

TEST_F(Lifecycle, InTheGameItStartsUpInOrder) {
  host("StarCraft.exe");
  EXPECT_EQ(entry_under_loader_lock(DLL_ATTACH), 1);
  EXPECT_EQ(fake_game().install_patches_calls, 1) << "patched before the game goes on";
  ASSERT_TRUE(wait_for_log_line("Initialization complete"));
  EXPECT_EQ(faults, std::vector<std::string>{}) << "WinSock starts after the loader lock is released";
  EXPECT_EQ(module_handle, instance);
  EXPECT_EQ(std::string(game_directory), dir.path() + "/");
  EXPECT_EQ(std::string(log_path), dir.path() + "/velkor-debug.txt");
  EXPECT_EQ(log_enabled.load(), 1u);
  EXPECT_EQ(game_process, plat::current_process());
  EXPECT_EQ(fake_game().install_patches_calls, 1);
  EXPECT_EQ(patches_installed.load(), 1u);
  EXPECT_TRUE(stand_in::boxes().empty());
  EXPECT_EQ(startup_lines(), (std::vector<std::string>{"Initializating IM Api.", "IM API initialized.",
                                                       "Initializating velkor.qpl", "Initialization complete"}));

  EXPECT_EQ(DllMain(instance, DLL_THREAD_ATTACH, nullptr), 1);
  EXPECT_EQ(DllMain(instance, DLL_DETACH, nullptr), 1);
  EXPECT_EQ(startup_lines().back(), "velkor.qpl unloaded");
}

// The whole start-up under the loader lock, as before, is what the stand-in faults.
TEST_F(Lifecycle, WinsockUnderTheLoaderLockIsAFault) {
  stand_in::loader_lock_enter();
  EXPECT_TRUE(plat::winsock_start());
  stand_in::loader_lock_leave();
  EXPECT_EQ(faults, std::vector<std::string>{"WSAStartup inside a library's entry point (loader lock held)"});
  EXPECT_TRUE(plat::winsock_start());
  EXPECT_EQ(faults.size(), 1u);
}

// One start-up a process: the threads a start-up leaves running belong to it alone.
struct HostCase {
  const char* exe;
  int install_patches_calls;
};
class LifecycleHost : public Lifecycle, public ::testing::WithParamInterface<HostCase> {};

TEST_P(LifecycleHost, HostNameIsComparedWithoutRegardToCase) {
  host(GetParam().exe);
  EXPECT_EQ(DllMain(instance, DLL_ATTACH, nullptr), 1);
  EXPECT_EQ(fake_game().install_patches_calls, GetParam().install_patches_calls);
}
INSTANTIATE_TEST_SUITE_P(Names, LifecycleHost,
                         ::testing::Values(HostCase{"STARCRAFT.EXE", 1}, HostCase{"starcraft-sim", 1},
                                           HostCase{"starcraf.exe", 0}));

// Another version: the launcher shows it and asks before it writes a byte into the game; Retry
// writes the loader patch, and the plugin, loaded by it under the loader lock, goes on without
// a box; Cancel ends the game's process with exit code 1 and writes nothing.
struct OtherVersionCase {
  const char* what;
  stand_in::ExecutableVersion version;
  bool shown;  // a readable version is shown before the question
  const char* log_version;
};
class LifecycleOtherVersion : public Lifecycle, public ::testing::WithParamInterface<OtherVersionCase> {};

TEST_P(LifecycleOtherVersion, IsAskedInTheLauncherAndRetryGoesOnUnderTheLoaderLock) {
  host("StarCraft.exe");
  if (GetParam().shown) stand_in::queue_box_answer(plat::ANSWER_OK);
  stand_in::queue_box_answer(plat::ANSWER_RETRY);
  ASSERT_TRUE(launch(GetParam().version));
  std::vector<std::string> asked = box_texts();
  ASSERT_EQ(asked.size(), GetParam().shown ? 2u : 1u);
  if (GetParam().shown) {
    EXPECT_EQ(asked[0], "Version: Version detected: major 1000f, minor 0");
  }
  const stand_in::BoxRecord question = stand_in::boxes().back();
  EXPECT_EQ(question.caption, "Wrong starcraft version detected");
  EXPECT_EQ(question.style, 0x115u) << "retry/cancel, error icon, Cancel as default";
  EXPECT_EQ(question.text.rfind("This version only support 1.14 but an other patch has been detected. If blizzard "
                                "just patched, you have to play without Velkor until it's updated",
                                0),
            0u);
  EXPECT_TRUE(question.text.ends_with(". Press retry if you want to try to continue but it will most likely crash."));
  EXPECT_EQ(ended_with, -1);

  EXPECT_EQ(entry_under_loader_lock(DLL_ATTACH), 1);
  EXPECT_EQ(fake_game().install_patches_calls, 1);
  ASSERT_TRUE(wait_for_log_line("Initialization complete"));
  EXPECT_EQ(box_texts(), asked) << "nothing more asked in the game";
  EXPECT_EQ(faults, std::vector<std::string>{});
  EXPECT_EQ(startup_lines().front(), std::string("Game version ") + GetParam().log_version +
                                         " is not 1.14: going on, as the player chose at the launch");
}

TEST_P(LifecycleOtherVersion, CancelEndsTheGameBeforeAnyWrite) {
  host("StarCraft.exe");
  if (GetParam().shown) stand_in::queue_box_answer(plat::ANSWER_OK);
  stand_in::queue_box_answer(plat::ANSWER_CANCEL);
  EXPECT_FALSE(launch(GetParam().version));
  EXPECT_EQ(ended_with, 1);
  EXPECT_EQ(game_load<u8>(game::loader_module_name.address), 0) << "the loader patch was not written";
  EXPECT_EQ(game_load<u8>(game::loader_call_site.address), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, LifecycleOtherVersion,
    ::testing::Values(OtherVersionCase{"Version115", {true, true, true, 0x0001000F, 0}, true, "1.15.0.0"},
                      OtherVersionCase{"NoVersionResource", {false, true, true, 0, 0}, false, "unknown"},
                      OtherVersionCase{"ResourceOutsideTheImage", {true, false, true, 0, 0}, false, "unknown"},
                      OtherVersionCase{"NoFixedRecord", {true, true, false, 0, 0}, false, "unknown"}),
    [](const ::testing::TestParamInfo<OtherVersionCase>& version) { return std::string(version.param.what); });

// Loaded into another version by something other than the loader patch, nobody asked the
// player: no 1.14 patch touches that code, and the player is told outside the loader lock.
TEST_F(Lifecycle, AnotherVersionNobodyAskedAboutStaysOff) {
  host("StarCraft.exe");
  game_image({true, true, true, 0x0001000F, 0});
  EXPECT_EQ(entry_under_loader_lock(DLL_ATTACH), 1);
  EXPECT_EQ(fake_game().install_patches_calls, 0);
  ASSERT_TRUE(wait_for_boxes(1));
  EXPECT_EQ(stand_in::boxes()[0].caption, "Wrong starcraft version detected");
  EXPECT_TRUE(stand_in::boxes()[0].text.ends_with("Velkor stays off in this game."));
  EXPECT_EQ(faults, std::vector<std::string>{}) << "no box under the loader lock";
  EXPECT_EQ(log_lines(), std::vector<std::string>{"Game version 1.15.0.0 is not 1.14 and no launcher asked the player: "
                                                  "velkor.qpl stays off"});
  EXPECT_EQ(entry_under_loader_lock(DLL_DETACH), 1);
}

// What the stand-in reports of an entry point that breaks Microsoft's rules.
TEST_F(Lifecycle, BoxesLibrariesAndExitUnderTheLoaderLockAreFaults) {
  stand_in::loader_lock_enter();
  plat::message_box(nullptr, "text", "caption", plat::BOX_OK);
  plat::library_free(plat::library_load("Kernel32.DLL"));
  stand_in::loader_lock_leave();
  EXPECT_EQ(faults, (std::vector<std::string>{"message box inside a library's entry point (loader lock held)",
                                              "LoadLibrary inside a library's entry point (loader lock held)"}));
  // The child runs this test alone: the threads earlier tests left running are not in it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        stand_in::set_fault_observer([](const char* text) { std::fprintf(stderr, "%s\n", text); });
        stand_in::loader_lock_enter();
        plat::exit_process(3);
      },
      ::testing::ExitedWithCode(3), "ExitProcess inside a library's entry point");
}

TEST_F(Lifecycle, AnExecutablePathTheSystemCannotGiveIsNeverUsed) {
  host("StarCraft.exe");
  stand_in::set_executable_path_fails_from(1);
  EXPECT_EQ(DllMain(instance, DLL_ATTACH, nullptr), 1);
  EXPECT_EQ(module_handle, nullptr);
  EXPECT_EQ(fake_game().install_patches_calls, 0);
  EXPECT_TRUE(stand_in::boxes().empty());

  SetUp();
  host("StarCraft.exe");
  stand_in::set_executable_path_fails_from(2);
  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(DllMain(instance, DLL_ATTACH, nullptr), 1);
  bool finished = wait_for_log_line("Initialization complete");
  std::filesystem::current_path(before);
  EXPECT_TRUE(finished) << "the log is in the current folder";
  EXPECT_TRUE(stand_in::boxes().empty()) << "the version comes from the mapped image, not the file";
  EXPECT_STREQ(game_directory, "");
  EXPECT_STREQ(log_path, "velkor-debug.txt");
  EXPECT_EQ(fake_game().install_patches_calls, 1);
}

// WinSock starts after the attach: without it the online parts never start.
TEST_F(Lifecycle, WinsockFailureIsCriticalAndStartsNothingOnline) {
  host("StarCraft.exe");
  stand_in::set_winsock_fails(true);
  EXPECT_EQ(entry_under_loader_lock(DLL_ATTACH), 1);
  ASSERT_TRUE(wait_for_boxes(1));
  EXPECT_EQ(box_texts(), std::vector<std::string>{"Velkor Critical Error: Unable to initialize WinSock"});
  EXPECT_EQ(startup_lines(), std::vector<std::string>{"Unable to initialize WinSock"});
  EXPECT_EQ(faults, std::vector<std::string>{});
}

TEST_F(Lifecycle, ThreadsThatCannotStartAreReportedAndStartUpGoesOn) {
  host("StarCraft.exe");
  stand_in::set_thread_start_fails(true);
  EXPECT_EQ(DllMain(instance, DLL_ATTACH, nullptr), 1);
  EXPECT_EQ(box_texts(), std::vector<std::string>{}) << "no box under the loader lock";
  EXPECT_EQ(log_lines(), std::vector<std::string>{"Can not create the start-up thread"});
  EXPECT_EQ(patches_installed.load(), 1u);

  // The start-up thread runs, the threads it starts cannot.
  SetUp();
  host("StarCraft.exe");
  stand_in::loader_lock_enter();
  EXPECT_EQ(DllMain(instance, DLL_ATTACH, nullptr), 1);
  stand_in::set_thread_start_fails(true);  // a thread started under the lock runs on its release
  stand_in::loader_lock_leave();
  ASSERT_TRUE(wait_for_log_line("Initialization complete"));
  EXPECT_EQ(box_texts(), (std::vector<std::string>{"error: Can not create the event manager thread",
                                                   "error: Cannot create watcher thread",
                                                   "error: Can not create the GUI thread"}));
  auto lines = log_lines();
  auto im = std::find(lines.begin(), lines.end(), "Initializating IM Api.");
  ASSERT_LT(im + 1, lines.end());
  EXPECT_EQ(im[1], "IM API not initialized.");
  EXPECT_EQ(patches_installed.load(), 1u);
}

TEST_F(Lifecycle, WatcherReportsALadderThreadThatEndsWhileTheGameRuns) {
  host("StarCraft.exe");
  snprintf(log_path, sizeof log_path, "%s", dir.file("velkor-debug.txt").c_str());
  log_enabled = 1;
  stand_in::set_thread_start_fails(true);
  watcher_thread(nullptr);  // the ladder thread cannot start: the wait returns at once
  EXPECT_EQ(box_texts(), std::vector<std::string>{"error: Can not create the WGT thread"});
  EXPECT_TRUE(log_lines().empty()) << "no game window: nothing to report";

  stand_in::create_window("SWarClass", nullptr);
  watcher_thread(nullptr);
  EXPECT_EQ(log_lines(), std::vector<std::string>{"Critical error: WGT main thread terminated"});
}

// ExitProcess ended the other threads first, wherever they were: the detach waits for no lock
// (a held one stays held for ever), logs nothing and leaves the connection to the system.
TEST_F(Lifecycle, AtTheProcessesEndTheDetachWaitsForNoLockAndLeavesTheRestToTheSystem) {
  host("StarCraft.exe");
  ASSERT_EQ(entry_under_loader_lock(DLL_ATTACH), 1);
  ASSERT_TRUE(wait_for_log_line("Initialization complete"));
  std::size_t lines_before = 0;
  {
    LadderLockHolder holder;
    lines_before = log_lines().size();
    static char process_ending;
    EXPECT_EQ(entry_under_loader_lock(DLL_DETACH, &process_ending), 1);
    char name[sizeof wgt_session.lock_holder];
    wgt_lock_holder(name);
    EXPECT_STREQ(name, "login") << "the lock was not taken";
  }
  std::vector<std::string> lines = log_lines();
  std::vector<std::string> after(lines.begin() + static_cast<std::ptrdiff_t>(std::min(lines_before, lines.size())), lines.end());
  for (const char* line : {"velkor.qpl unloaded", "Logged out from server"})
    EXPECT_EQ(std::count(after.begin(), after.end(), line), 0) << line;
  EXPECT_TRUE(stand_in::tray_icons().empty());
}

// FreeLibrary: the threads still run. A step whose lock stays busy is left out after a bounded
// wait, and the log says so.
TEST_F(Lifecycle, AtAnUnloadABusyLadderLockLeavesTheLogOutOutAfterABoundedWait) {
  host("StarCraft.exe");
  ASSERT_EQ(entry_under_loader_lock(DLL_ATTACH), 1);
  ASSERT_TRUE(wait_for_log_line("Initialization complete"));
  {
    LadderLockHolder holder;
    EXPECT_EQ(entry_under_loader_lock(DLL_DETACH), 1);
  }
  std::vector<std::string> lines = log_lines();
  auto skipped = std::find(lines.begin(), lines.end(), "[WGT] Not logged out: the ladder lock stayed busy");
  ASSERT_NE(skipped, lines.end());
  EXPECT_NE(std::find(skipped, lines.end(), "velkor.qpl unloaded"), lines.end());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Logged out from server"), 0);

  // The lock free again: the next unload logs out.
  EXPECT_EQ(entry_under_loader_lock(DLL_DETACH), 1);
  lines = log_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Logged out from server"), 1);
  EXPECT_EQ(lines.back(), "velkor.qpl unloaded");
}

}  // namespace
