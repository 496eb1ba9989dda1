/*
 * Tests chat_print's routing by level, game state and whether the patches are installed, along
 * with the chat queues a frame drains and the debug log file with its banner, date lines and log
 * pane. SetUp detaches any log pane, empties the chat queue and the fake game's recorded calls,
 * points log_path at a temporary file, and turns logging and patches_installed on, so each test
 * starts with nothing queued and a new log. shown_after_drain drains the queue before reading what
 * the fake game printed, because queued lines reach the game only when a frame drains them.
 */
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/game_map.h"
#include "core/game_window.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "platform/standin/stand_in.h"
#include "tests/support/fake_game.h"
#include "tests/support/temp_dir.h"
#include "ui/config_window.h"

namespace {

class Print : public ::testing::Test {
 protected:
  void SetUp() override {
    game_space_reset();
    stand_in::reset();
    config_log_attach(nullptr);
    // Draining right after init drops lines an earlier test left queued.
    chat_queue_init();
    chat_queue_drain();
    fake_game().calls.clear();
    snprintf(log_path, sizeof log_path, "%s", dir.file("velkor-debug.txt").c_str());
    log_enabled = 1;
    // Cleared so that each test's first log line writes the banner into its own file.
    log_banner_written = false;
    patches_installed = 1;
  }
  void TearDown() override {
    patches_installed = 0;
    log_enabled = 0;
  }

  std::vector<std::string> shown_after_drain() {
    chat_queue_drain();
    // printed() keeps everything the fake game printed since the last clear, not just this drain.
    return fake_game().printed();
  }

  // The Battle.net chat screen with its list box (battle.snp is not loaded here).
  plat::WindowHandle open_chat_screen() {
    plat::WindowHandle dialog = stand_in::create_window("SDlgDialog", nullptr);
    plat::WindowHandle list = nullptr;
    // The chat screen is given seventeen Static children, and the tenth (index 9) is the list box
    // the lines are expected in.
    for (int i = 0; i < 17; ++i) {
      plat::WindowHandle child = stand_in::create_window("Static", dialog);
      if (i == 9) list = child;
    }
    return list;
  }

  TempDir dir;
};

TEST_F(Print, InGameLevelsGoThroughTheQueueWithTheirCuts) {
  game::game_state.set(3);
  const std::string long_text(300, 'x');
  chat_print(PRINT_INFO, "Observer mode enabled.");
  chat_print(PRINT_ERROR, "%s", long_text.c_str());
  chat_print(PRINT_INFO, "%s", long_text.c_str());
  chat_print(PRINT_LOG, "log only");
  chat_print(PRINT_LOG_TOO, "log only too");
  EXPECT_TRUE(fake_game().printed().empty()) << "nothing is shown before the frame drains the queue";

  auto shown = shown_after_drain();
  // Five prints: PRINT_LOG goes to the log only and PRINT_LOG_TOO to the log as well, leaving
  // three lines shown. The error line gets the 0x06 byte and is cut to 254 characters, 255 in all;
  // the info line is cut to 255.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], "Observer mode enabled.");
  EXPECT_EQ(shown[1], "\x06" + std::string(254, 'x'));
  EXPECT_EQ(shown[2], std::string(255, 'x'));
  EXPECT_NE(dir.read("velkor-debug.txt").find("log only too"), std::string::npos);
}

TEST_F(Print, OutsideAGameLinesGoToTheBattleNetChatListUncut) {
  plat::WindowHandle list = open_chat_screen();
  const std::string long_text(600, 'y');
  chat_print(PRINT_ERROR, "error");
  chat_print(PRINT_INFO, "info");
  chat_print(PRINT_LOG, "log");
  chat_print(PRINT_INFO, "%s", long_text.c_str());
  // Outside a game the cut is 511 characters rather than 255, and nothing is queued.
  EXPECT_EQ(stand_in::listbox_strings(list),
            (std::vector<std::string>{"error", "info", "log", std::string(511, 'y')}));
  EXPECT_TRUE(shown_after_drain().empty());
}

TEST_F(Print, BeforePatchesAreInstalledOnlyTheLogAndCriticalBoxes) {
  patches_installed = 0;
  plat::WindowHandle list = open_chat_screen();
  game::game_state.set(3);
  // Before patches are installed, levels 1 to 4 reach only the log; the critical line also opens a
  // box.
  for (u32 level : {1u, 2u, 3u, 4u}) chat_print(level, "quiet %u", level);
  chat_print(PRINT_CRITICAL, "broken %d", 7);

  EXPECT_TRUE(shown_after_drain().empty());
  EXPECT_TRUE(stand_in::listbox_strings(list).empty());
  auto boxes = stand_in::boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Velkor Critical Error");
  EXPECT_EQ(boxes[0].text, "broken 7");
  EXPECT_EQ(boxes[0].style, 0x10u);
  std::string log = dir.read("velkor-debug.txt");
  for (const char* line : {"quiet 1", "quiet 2", "quiet 3", "quiet 4", "broken 7"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(Print, CriticalBoxInAGameDoesNotQueue) {
  game::game_state.set(3);
  chat_print(PRINT_CRITICAL, "Starcraft function redirect failed");
  // Even in a game the critical box opens at once instead of going through the queue.
  EXPECT_EQ(stand_in::boxes().size(), 1u);
  EXPECT_TRUE(shown_after_drain().empty());
}

// On the game's thread a box would stay hidden behind the full-screen game and hold it: during a
// game the text goes to the chat area and the log; outside a game the boxes stay.
TEST_F(Print, OnTheGamesThreadDuringAGameBoxesBecomeChatLines) {
  // A window created on the test's own thread marks it as the game's thread; it is reset at the
  // end so later tests do not see it.
  game_window = stand_in::create_window("SWarClass", nullptr);  // this thread's window
  game::game_state.set(3);
  chat_print(PRINT_CRITICAL, "Critical error: WGTour thread not started. Restart BW/launcher.");
  error_box("[WGT] Can not create the replay thread");
  EXPECT_TRUE(stand_in::boxes().empty());
  EXPECT_EQ(shown_after_drain(), (std::vector<std::string>{
                                     "\x06" "Critical error: WGTour thread not started. Restart BW/launcher.",
                                     "\x06" "[WGT] Can not create the replay thread"}));
  std::string log = dir.read("velkor-debug.txt");
  EXPECT_NE(log.find("WGTour thread not started"), std::string::npos);
  EXPECT_NE(log.find("[WGT] Can not create the replay thread"), std::string::npos);

  // State 0 is outside a game, so the same two calls open boxes, one for each caption.
  game::game_state.set(0);
  chat_print(PRINT_CRITICAL, "Unable to initialize WinSock");
  error_box("Can not create the WGT thread");
  auto boxes = stand_in::boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].caption, "Velkor Critical Error");
  EXPECT_EQ(boxes[1].caption, "error");
  game_window = nullptr;
}

TEST_F(Print, QueueKeepsPushOrderAcrossTwoProducers) {
  chat_queue_push("first");
  chat_queue_push("second");
  EXPECT_EQ(shown_after_drain(), (std::vector<std::string>{"first", "second"}));
  fake_game().calls.clear();

  constexpr int per_thread = 500;
  auto produce = [](char tag) {
    for (int i = 0; i < per_thread; ++i) chat_queue_push((std::string(1, tag) + std::to_string(i)).c_str());
  };
  std::thread a(produce, 'A');
  std::thread b(produce, 'B');
  a.join();
  b.join();
  auto shown = shown_after_drain();
  // Only each producer's own order is checked; how the two interleave is left free.
  ASSERT_EQ(shown.size(), 2u * per_thread);
  int next_a = 0, next_b = 0;
  for (const std::string& line : shown) {
    int& next = line[0] == 'A' ? next_a : next_b;
    EXPECT_EQ(line.substr(1), std::to_string(next)) << "each producer's lines come out in its push order";
    ++next;
  }
  // The calls were not cleared, so an equal size means the second drain added nothing.
  EXPECT_TRUE(shown_after_drain().size() == shown.size()) << "the queue is empty after a drain";
}

// Blocks freed while a test watches that still held the secret text.
constexpr char secret[] = "pw-4f7c1e-secret";
std::atomic<int> freed_with_secret{0};
void look_for_secret(const void* block) {
  // The whole usable block is searched, so copies of the text left past the string's end are found
  // as well.
  std::size_t size = ::malloc_usable_size(const_cast<void*>(block));
  if (::memmem(block, size, secret, sizeof secret - 1) != nullptr) ++freed_with_secret;
}

TEST_F(Print, QueuedLinesAreWipedBeforeTheirMemoryGoesBack) {
  game::game_state.set(3);  // in a game: lines go through the queues
  freed_with_secret = 0;
  // Each block freed while the watch is set is passed to look_for_secret before it goes back.
  stand_in::set_heap_free_watch(look_for_secret);
  chat_queue_push((std::string("password ") + secret).c_str());
  chat_show_outside((std::string("datagram ") + secret).c_str());
  std::vector<std::string> shown = shown_after_drain();
  stand_in::set_heap_free_watch(nullptr);
  EXPECT_EQ(shown.size(), 2u);
  // Zero means both the chat-area queue and the outside queue wiped their lines before freeing
  // them.
  EXPECT_EQ(freed_with_secret, 0);
}

// The counts the debug log gives at each game's start: a flood of another program's lines holds
// no more than its queue's 128, and a frame empties the plugin's own queue.
TEST_F(Print, QueueCountsFollowWhatWaitsAndStopAtTheOutsideLimit) {
  game::game_state.set(3);
  for (int i = 0; i < 3; ++i) chat_queue_push("mine");
  for (int i = 0; i < 500; ++i) chat_show_outside("flood");
  QueuedLines queued = chat_queue_counts();
  EXPECT_EQ(queued.chat_area, 3u);
  // The 500 outside lines are capped at the queue's 128; the three own lines all wait.
  EXPECT_EQ(queued.other_programs, 128u);
  chat_queue_drain();
  queued = chat_queue_counts();
  EXPECT_EQ(queued.chat_area, 0u);
  // One drain takes every own line and 16 outside ones: 128 - 16 = 112 remain.
  EXPECT_EQ(queued.other_programs, 128u - 16u) << "sixteen a frame";
  while (chat_queue_counts().other_programs != 0) chat_queue_drain();
  shown_after_drain();
}

TEST_F(Print, QueueCopiesTheTextAndDropsNothingAtFiveHundredElevenCharacters) {
  std::string text(511, 'q');
  chat_queue_push(text.c_str());
  // Overwriting the caller's buffer after the push shows that the queue kept its own copy.
  text.assign(511, 'z');  // the caller's buffer may change at once
  auto shown = shown_after_drain();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], std::string(511, 'q'));
}

TEST_F(Print, LogLinesCarryTheTimeAndTheTextUnformatted) {
  // Passed through %s, the percent signs reach the log as they are; the 400 L's are cut to 255 in
  // the file.
  chat_print(PRINT_LOG, "%s", "100% sure %d %s");
  chat_print(PRINT_LOG, "%s", std::string(400, 'L').c_str());
  std::string log = dir.read("velkor-debug.txt");
  std::regex expected(
      "\\*{23}\n Velkor Log \n\\*{23}\n"
      "-- \\d{4}-\\d\\d-\\d\\d --\n"
      "\\d\\d:\\d\\d:\\d\\d-> 100% sure %d %s\n"
      "\\d\\d:\\d\\d:\\d\\d-> L{255}\n");
  EXPECT_TRUE(std::regex_match(log, expected)) << log;
}

TEST_F(Print, BannerIsWrittenOncePerProcessNotPerFile) {
  chat_print(PRINT_LOG, "one");
  // The banner flag belongs to the process, so the second file starts without a banner while the
  // first keeps it.
  snprintf(log_path, sizeof log_path, "%s", dir.file("second-log.txt").c_str());
  chat_print(PRINT_LOG, "two");
  EXPECT_EQ(dir.read("second-log.txt").find("Velkor Log"), std::string::npos);
  EXPECT_NE(dir.read("velkor-debug.txt").find("Velkor Log"), std::string::npos);
}

// The log file stays open between lines; a new path opens the new file, and the lines written
// before stay whole in the old one.
TEST_F(Print, LogLinesFollowTheLogPathWhenItChanges) {
  chat_print(PRINT_LOG, "one");
  snprintf(log_path, sizeof log_path, "%s", dir.file("second-log.txt").c_str());
  chat_print(PRINT_LOG, "two");
  snprintf(log_path, sizeof log_path, "%s", dir.file("velkor-debug.txt").c_str());
  // Returning to the first file opens it again, so a new date line comes before "three".
  chat_print(PRINT_LOG, "three");
  // Each opening of a file writes the date first.
  std::regex first(
      "\\*{23}\n Velkor Log \n\\*{23}\n-- \\d{4}-\\d\\d-\\d\\d --\n\\d\\d:\\d\\d:\\d\\d-> one\n"
      "-- \\d{4}-\\d\\d-\\d\\d --\n\\d\\d:\\d\\d:\\d\\d-> three\n");
  std::regex second("-- \\d{4}-\\d\\d-\\d\\d --\n\\d\\d:\\d\\d:\\d\\d-> two\n");
  EXPECT_TRUE(std::regex_match(dir.read("velkor-debug.txt"), first)) << dir.read("velkor-debug.txt");
  EXPECT_TRUE(std::regex_match(dir.read("second-log.txt"), second)) << dir.read("second-log.txt");
}

// Threads log at the same time: every line arrives once and whole.
TEST_F(Print, LinesOfSeveralThreadsStayWhole) {
  // With patches off, every line goes to the log file only, so the threads contend for it alone.
  patches_installed = 0;  // log lines only
  constexpr int threads = 4, lines = 300;
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t)
    writers.emplace_back([t] {
      for (int i = 0; i < lines; ++i) chat_print(PRINT_LOG, "thread %d line %d %s", t, i, std::string(100, 'a' + t).c_str());
    });
  for (std::thread& writer : writers) writer.join();
  std::string log = dir.read("velkor-debug.txt");
  std::regex line("\\d\\d:\\d\\d:\\d\\d-> thread (\\d) line (\\d+) ([a-d]{100})");
  std::regex date_line("-- \\d{4}-\\d\\d-\\d\\d --");
  std::vector<int> seen(threads * lines, 0);
  // Skips the banner: "Velkor Log \n" is 12 characters long, so the search resumes at the closing
  // star line, and the line after it is the first one checked.
  std::size_t start = log.find("\n", log.find("Velkor Log \n") + 12) + 1;
  int count = 0;
  for (std::size_t end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
    std::smatch m;
    std::string text = log.substr(start, end - start);
    if (std::regex_match(text, date_line)) continue;  // at the opening (and at midnight)
    ASSERT_TRUE(std::regex_match(text, m, line)) << text;
    int t = std::stoi(m[1]);
    EXPECT_EQ(m[3].str(), std::string(100, static_cast<char>('a' + t)));
    ++seen[t * lines + std::stoi(m[2])];
    ++count;
  }
  EXPECT_EQ(count, threads * lines);
  // Each of the 1200 thread/line pairs must be seen exactly once: none lost, none doubled.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), threads * lines);
}

// The file says the date when it opens and again when the day changes, so that the time stamps
// of a night's games read in order; the log pane shows the lines only.
TEST_F(Print, LogWritesTheDateWhenItOpensAndWhenTheDayChanges) {
  config_log_init();
  plat::WindowHandle pane = stand_in::create_window("Edit", nullptr);
  // The attached pane receives each line's text with a CR LF ending, and neither time stamps nor
  // date lines.
  config_log_attach(pane);
  struct Line {
    plat::ClockTime time;
    const char* text;
  } lines[] = {
      {{23, 59, 58, 2026, 12, 14}, "late"},
      {{23, 59, 59, 2026, 12, 14}, "later"},
      {{0, 0, 1, 2026, 12, 15}, "after midnight"},
      {{0, 0, 2, 2027, 1, 1}, "a year on"},
      {{0, 0, 3, 2027, 1, 1}, "same day"},
  };
  for (const Line& line : lines) {
    stand_in::set_local_time(&line.time);
    chat_print(PRINT_LOG, "%s", line.text);
  }
  EXPECT_EQ(dir.read("velkor-debug.txt"),
            "***********************\n Velkor Log \n***********************\n"
            "-- 2026-12-14 --\n"
            "23:59:58-> late\n"
            "23:59:59-> later\n"
            "-- 2026-12-15 --\n"
            "00:00:01-> after midnight\n"
            "-- 2027-01-01 --\n"
            "00:00:02-> a year on\n"
            "00:00:03-> same day\n");
  char text[256];
  plat::window_get_text(pane, text, sizeof text);
  EXPECT_STREQ(text, "late\r\nlater\r\nafter midnight\r\na year on\r\nsame day\r\n");
  config_log_attach(nullptr);

  // Another file opens with the date of its first line.
  snprintf(log_path, sizeof log_path, "%s", dir.file("second-log.txt").c_str());
  chat_print(PRINT_LOG, "elsewhere");
  // The stamps in the second file use the last clock set, 2027-01-01 00:00:03, so its date line
  // comes from its first line.
  EXPECT_EQ(dir.read("second-log.txt"), "-- 2027-01-01 --\n00:00:03-> elsewhere\n");
}

TEST_F(Print, LogViewIsFedEvenWhenTheFileCannotBeOpened) {
  config_log_init();
  plat::WindowHandle pane = stand_in::create_window("Edit", nullptr);
  config_log_attach(pane);
  // The folder does not exist, so the file cannot be opened, yet the pane still receives both
  // lines, the PRINT_INFO one included.
  snprintf(log_path, sizeof log_path, "%s", dir.file("missing-folder/velkor-debug.txt").c_str());
  chat_print(PRINT_LOG, "still seen");
  chat_print(PRINT_INFO, "and %s", "this");
  char text[128];
  plat::window_get_text(pane, text, sizeof text);
  EXPECT_STREQ(text, "still seen\r\nand this\r\n");
  config_log_attach(nullptr);
}

TEST_F(Print, NothingIsLoggedWhileLoggingIsOff) {
  // With logging off, not even the banner reaches the file.
  log_enabled = 0;
  chat_print(PRINT_LOG, "unseen");
  EXPECT_EQ(dir.read("velkor-debug.txt"), "");
}

}  // namespace
