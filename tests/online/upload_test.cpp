// The replay upload against the web host's page (tests/peers/replayChunk.php under PHP's own
// server on loopback): chunks, the final post, the shared retry budget, the answers, the
// RusSrv host, the thread start; and the ladder's notices of a game's start and result.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/plugin_state.h"
#include "core/print.h"
#include "online/ladder_switch.h"
#include "online/launcher_thread.h"
#include "online/realm.h"
#include "online/servers.h"
#include "online/upload.h"
#include "online/wgt_session.h"
#include "platform/http.h"
#include "platform/standin/stand_in.h"
#include "replay/rwt_embed.h"
#include "replay/text_store.h"
#include "state/settings.h"
#include "tests/online/php_peer.h"
#include "tests/replay/replay_support.h"
#include "tests/support/fake_game.h"
#include "tests/support/temp_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

using rwt_test::replay_bytes;

// Logging into a temporary folder, outside a game; the ladder's state as a test sets it.
class UploadBase : public ::testing::Test {
 protected:
  // The plugin's state is global and outlives each test, so every flag the upload and the notices
  // read is set here again. The log goes to this test's folder.
  void SetUp() override {
    game_space_reset();
    stand_in::reset();
    chat_queue_init();
    std::snprintf(log_path, sizeof log_path, "%s", dir.file("velkor-debug.txt").c_str());
    log_enabled = 1;
    log_banner_written = false;
    patches_installed = 0;
    servers = servers_default();
    // Realm 0 matches no server, so uploads go to ladder_web unless a test sets the RusSrv realm.
    realm_set(0);
    launcher_enabled = 1;
    // With the launcher enabled and the thread marked as started, notices and upload_start act
    // unless a test changes these flags.
    thread_started = 1;
    wgt_session.logged_in = 0;
    wgt_session.wgtour_session = 0;
    wgt_game_lock_init();
  }
  // Logging stops here, before the member dir that holds the log is removed with the fixture.
  void TearDown() override { log_enabled = 0; }

  // The debug log's messages, without their times, the banner and the date lines (a message with
  // line feeds gives more lines).
  std::vector<std::string> log_lines() const {
    std::vector<std::string> lines;
    std::string log = dir.read("velkor-debug.txt");
    std::size_t at = 0;
    while (at < log.size()) {
      std::size_t end = log.find('\n', at);
      if (end == std::string::npos) end = log.size();
      std::string line = log.substr(at, end - at);
      // A line that starts with "HH:MM:SS-> " (colons at 2 and 5, "-> " at 8) loses those 11
      // characters, so "12:34:56-> [WGT] x" becomes "[WGT] x".
      if (line.size() >= 11 && line[2] == ':' && line[5] == ':' && line.compare(8, 3, "-> ") == 0) line = line.substr(11);
      // A date line is exactly 16 characters, beginning with "-- " and ending with " --".
      bool date = line.size() == 16 && line.compare(0, 3, "-- ") == 0 && line.compare(13, 3, " --") == 0;
      // Empty lines and banner lines (any line with "****", or exactly " Velkor Log ") are
      // dropped.
      if (!line.empty() && !date && line.find("****") == std::string::npos && line != " Velkor Log ") lines.push_back(line);
      // Without a final line feed, end is the log's size and this steps past it, ending the loop.
      at = end + 1;
    }
    return lines;
  }
  int count_lines(const std::string& text) const {
    int n = 0;
    // Counts whole-line matches only, so a line that merely contains text is not counted.
    for (const std::string& line : log_lines()) n += line == text ? 1 : 0;
    return n;
  }
  bool logged(const std::string& text) const { return count_lines(text) > 0; }

  TempDir dir;
};

class Upload : public UploadBase {
 protected:
  void SetUp() override {
    UploadBase::SetUp();
    // The member peer is built before SetUp runs; if PHP did not start, the test stops and shows
    // PHP's log.
    ASSERT_TRUE(peer.running()) << peer.server_log();
    // Every upload goes to the page's server unless a test points ladder_web elsewhere.
    servers.ladder_web = peer.web_host();
  }
  void TearDown() override {
    // Turns off the thread-start failure that AThreadThatCannotStartIsShownInABox switches on.
    stand_in::set_thread_start_fails(false);
    UploadBase::TearDown();
    // Both logs are printed only when the test failed.
    if (HasFailure()) std::printf("page server:\n%s\nlog:\n%s\n", peer.server_log().c_str(), dir.read("velkor-debug.txt").c_str());
  }

  std::string put_replay(const std::string& name, const std::string& bytes) const {
    dir.write(name, bytes);
    return dir.file(name);
  }
  // The upload thread's procedure, run on this thread.
  void upload(u32 game_id, const std::string& path) { upload_thread_main(upload_job_create(game_id, path.c_str())); }

  // Waits for the upload started on its own thread to print its last line.
  bool wait_for_end(int seconds = 60) const {
    // Polls the log every 20 ms for any of the four lines an upload ends with, for up to the given
    // number of seconds.
    for (auto until = Clock::now() + std::chrono::seconds(seconds); Clock::now() < until;) {
      for (const std::string& line : log_lines())
        if (line.find("upload finished") != std::string::npos || line.find("finalization failed") != std::string::npos ||
            line.find("post failed") != std::string::npos || line.find("Aborting upload") != std::string::npos)
          return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  PhpPeer peer;
};

TEST_F(Upload, EveryReplaySizeReachesThePageWholeInChunksOf5000Bytes) {
  // Sizes on both sides of the 5000-byte boundary, plus 0 and several chunks.
  const std::size_t sizes[] = {0, 1, 4999, 5000, 5001, 10000, 10001, 23456};
  u32 game_id = 100;
  for (std::size_t size : sizes) {
    SCOPED_TRACE("size " + std::to_string(size));
    // Requests pile up over the whole loop, so before marks where this upload's posts begin.
    std::size_t before = peer.requests().size();
    std::string bytes = replay_bytes(size, static_cast<u32>(size));
    upload(++game_id, put_replay("game" + std::to_string(size) + ".rep", bytes));

    ASSERT_TRUE(peer.has_replay(game_id));
    EXPECT_EQ(peer.replay(game_id), bytes);
    std::vector<PhpPeer::Request> all = peer.requests();
    std::vector<PhpPeer::Request> posts(all.begin() + static_cast<long>(before), all.end());
    // The number of chunks is the size rounded up to whole chunks: 0 bytes give no chunk and only
    // the final post, and 5001 give two.
    std::size_t chunks = (size + 4999) / 5000;
    ASSERT_EQ(posts.size(), chunks + 1);
    for (std::size_t i = 0; i < chunks; ++i) {
      EXPECT_EQ(posts[i].action, "postreplay");
      EXPECT_EQ(posts[i].fields, "gameid action chunkno");
      EXPECT_EQ(posts[i].gameid, std::to_string(game_id));
      EXPECT_EQ(posts[i].chunkno, std::to_string(i));
      // Every chunk but the last is 5000 bytes; for 23456 the fifth chunk (i = 4) is 23456 - 20000
      // = 3456.
      EXPECT_EQ(posts[i].size, static_cast<long>(std::min<std::size_t>(5000, size - 5000 * i)));
      EXPECT_EQ(posts[i].filename, "game" + std::to_string(size) + ".rep");
    }
    EXPECT_EQ(posts.back().action, "finishreplay");
    EXPECT_EQ(posts.back().fields, "gameid action");
    // The final post has no file part, so the page records size -1.
    EXPECT_EQ(posts.back().size, -1);
    EXPECT_EQ(posts.back().answer, "1");
    for (const PhpPeer::Request& r : posts) {
      EXPECT_EQ(r.user_agent, "WinInetPost/0.1");
      EXPECT_EQ(r.content_type.rfind("multipart/form-data; boundary=---------------------------", 0), 0u);
      // The boundary is 39 characters long and starts with the run of hyphens checked above.
      EXPECT_EQ(r.content_type.size(), std::string("multipart/form-data; boundary=").size() + 39);
    }
  }
  // Eight sizes, eight finished uploads; no "Unable" line anywhere means that no post was retried.
  EXPECT_EQ(count_lines("[WGT] Replay upload finished..."), 8);
  for (const std::string& line : log_lines()) EXPECT_EQ(line.find("Unable"), std::string::npos) << line;
}

TEST_F(Upload, AnAnswerOfTwoToChunkZeroEndsTheUploadAfterOnePost) {
  std::string path = put_replay("game.rep", replay_bytes(12000, 7));
  upload(7, path);  // the first client sends the whole replay of game 7
  ASSERT_TRUE(logged("[WGT] Replay upload finished..."));
  std::size_t before = peer.requests().size();

  // The page now holds game 7's replay, so it answers 2 to chunk 0; no further chunk or final post
  // follows.
  upload(7, path);  // a second client sends it again
  std::vector<PhpPeer::Request> all = peer.requests();
  ASSERT_EQ(all.size(), before + 1);
  EXPECT_EQ(all.back().chunkno, "0");
  EXPECT_EQ(all.back().answer, "2");
  EXPECT_TRUE(logged("[WGT] Aborting upload, someone is already sending this replay..."));
  EXPECT_EQ(count_lines("[WGT] Replay upload finished..."), 1);
}

TEST_F(Upload, FiveFailedPostsInTheFirstChunkLeaveNoRetryForTheNextChunk) {
  // The page takes one word for each request: five 500s for chunk 0, then ok for its sixth post,
  // then 500 for chunk 1.
  peer.plan("500 500 500 500 500 ok 500");
  auto started = Clock::now();
  upload(8, put_replay("game.rep", replay_bytes(10000, 8)));
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();

  std::vector<PhpPeer::Request> posts = peer.requests();
  // Chunk 0 used up the five retries that all posts of the upload share, so chunk 1's single
  // failure ends the upload.
  ASSERT_EQ(posts.size(), 7u) << "six posts of chunk 0, one of chunk 1, no final post";
  for (int i = 0; i < 6; ++i) EXPECT_EQ(posts[i].chunkno, "0");
  EXPECT_EQ(posts[6].chunkno, "1");
  EXPECT_EQ(count_lines("[WGT] Unable to connect to server to send replay (chunk 0)."), 5);
  EXPECT_EQ(count_lines("[WGT] Unable to connect to server to send replay (chunk 1)."), 0);
  // Five failures of chunk 0 and one of chunk 1.
  EXPECT_EQ(count_lines("Server answered with status 500"), 6);
  EXPECT_TRUE(logged("[WGT] Game replay post failed"));
  EXPECT_FALSE(peer.has_replay(8));
  // Five pauses of a second, then half of that chunk's time.
  EXPECT_GE(took, 5000 + 2500);
}

TEST_F(Upload, FiveFailedPostsInTheFirstChunkLeaveNoRetryForTheFinalPost) {
  peer.plan("500 500 500 500 500 ok 500");
  // 3000 bytes make one chunk, so the seventh post, answered 500, is the final post, and no retry
  // is left for it.
  upload(9, put_replay("game.rep", replay_bytes(3000, 9)));
  std::vector<PhpPeer::Request> posts = peer.requests();
  ASSERT_EQ(posts.size(), 7u);
  EXPECT_EQ(posts.back().action, "finishreplay");
  EXPECT_EQ(count_lines("[RS] Unable to connect to server to send replay end info."), 0);
  EXPECT_TRUE(logged("[WGT] Replay finalization failed."));
}

TEST_F(Upload, AFailedFinalPostIsRetriedWithTheSameBudget) {
  peer.plan("ok 500 silent");  // chunk 0; the final post fails, its retry is answered with nothing
  upload(10, put_replay("a.rep", replay_bytes(100, 10)));
  // The final post's 500 costs one retry, logged with this line; the retry's empty answer ends the
  // upload without finishing it.
  EXPECT_EQ(count_lines("[RS] Unable to connect to server to send replay end info."), 1);
  EXPECT_TRUE(logged("[WGT] Replay finalization failed.")) << "an empty answer is no 1";

  peer.plan("ok 500 ok");
  upload(11, put_replay("b.rep", replay_bytes(100, 11)));
  // The log keeps both uploads, so 2 means one more failed final post, and this time its retry
  // succeeded.
  EXPECT_EQ(count_lines("[RS] Unable to connect to server to send replay end info."), 2);
  EXPECT_TRUE(logged("[WGT] Replay upload finished..."));
  EXPECT_EQ(peer.replay(11), replay_bytes(100, 11));
}

// Without retries each upload makes one post per chunk plus the final post, whatever the answers
// say.
TEST_F(Upload, AnswersOtherThanTwoLetTheChunksGoOnAndOnlyOneFinishes) {
  struct Case {
    const char* plan;
    std::size_t size;
    const char* last_line;
    bool stored;  // the page holds the replay
  } cases[] = {
      {"garbage ok", 4000, "[WGT] Replay upload finished...", true},        // a chunk answered with garbage
      {"ok silent ok ok", 12000, "[WGT] Replay finalization failed.", false},  // a chunk the page lost
      {"ok garbage", 4000, "[WGT] Replay finalization failed.", true},      // kept, but its answer is no 1
      {"ok slow:300", 4000, "[WGT] Replay upload finished...", true},
  };
  u32 game_id = 20;
  std::size_t posts = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plan);
    peer.plan(c.plan);
    ++game_id;
    upload(game_id, put_replay("game.rep", replay_bytes(c.size, game_id)));
    EXPECT_EQ(log_lines().back(), c.last_line);
    EXPECT_EQ(peer.has_replay(game_id), c.stored);
    // For example, 12000 bytes give 3 chunks plus the final post, 4 posts.
    posts += (c.size + 4999) / 5000 + 1;
    EXPECT_EQ(peer.requests().size(), posts);
  }
}

TEST_F(Upload, EachChunkIsFollowedByAPauseOfHalfItsTime) {
  // 5001 bytes make two chunks, each answered after 800 ms and each followed by a pause of half
  // that time, so at least 2 × (800 + 400) ms.
  peer.plan("slow:800 slow:800");
  auto started = Clock::now();
  upload(30, put_replay("game.rep", replay_bytes(5001, 30)));
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
  EXPECT_TRUE(logged("[WGT] Replay upload finished..."));
  EXPECT_GE(took, 2 * (800 + 400));
}

TEST_F(Upload, AReplayThatCannotBeOpenedIsReportedAndNothingIsPosted) {
  // The path was never written, so opening the replay fails before any post is made.
  upload(31, dir.file("missing.rep"));
  EXPECT_TRUE(logged("[WGT] Can not open the replay \"" + dir.file("missing.rep") + "\" to send it."));
  EXPECT_TRUE(peer.requests().empty());
}

TEST_F(Upload, AHostThatRefusesGivesTheWinInetLineForEachPost) {
  {
    // Leaving the block runs gone's destructor, which stops its server, so its address and port no
    // longer have a listener.
    PhpPeer gone;  // a port nobody listens on once its server has stopped
    servers.ladder_web = gone.web_host();
  }
  auto started = Clock::now();
  upload(32, put_replay("game.rep", "x"));
  auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started).count();
  // The first post and its five retries each fail with this line.
  EXPECT_EQ(count_lines("HttpSendRequest failed, error = 12029 (0x2efd)"), 6);
  EXPECT_EQ(count_lines("[WGT] Unable to connect to server to send replay (chunk 0)."), 5);
  EXPECT_TRUE(logged("[WGT] Game replay post failed"));
  // Five retries with pauses of a second take at least 5000 ms.
  EXPECT_GE(took, 5000);
}

TEST_F(Upload, AHostThatTricklesItsAnswerEndsThePostAtItsTotalTime) {
  peer.plan("trickle:200");
  WebHost host = peer.web_host();
  const char body[] = "--b--\r\n";
  // The page is posted to directly here, not through the upload, so the timeout applies to this
  // one post.
  plat::HttpForm form{host.name, host.port, "/replayChunk.php", "b", body, sizeof body - 1, 3000, 25000, 25000, 2000};
  char answer[1024];
  plat::HttpReply reply;
  reply.body = answer;
  reply.body_size = sizeof answer;
  Clock::time_point start = Clock::now();
  // The call still returns true because the headers arrived; the slow body is recorded as one read
  // failure.
  EXPECT_TRUE(plat::http_post_form(form, &reply)) << "the answer's headers came";
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 10.0) << "the trickle held the post";
  ASSERT_EQ(reply.failure_count, 1u);
  EXPECT_EQ(reply.failures[0].step, plat::HttpStep::internet_read_file);
  EXPECT_EQ(reply.failures[0].error, plat::ERROR_INTERNET_TIMEOUT_);
}

TEST_F(Upload, AFileNameWithQuotesAndLineEndsCannotChangeTheForm) {
  std::string bytes = replay_bytes(6000, 33);
  // A file name with a quote and CR LF pairs, as though it carried a header of its own.
  std::string path = put_replay("we\"ird\r\nContent-Type: evil\r\n.rep", bytes);
  upload(33, path);
  EXPECT_EQ(peer.replay(33), bytes);
  std::vector<PhpPeer::Request> posts = peer.requests();
  // 6000 bytes give two chunks plus the final post.
  ASSERT_EQ(posts.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(posts[i].fields, "gameid action chunkno");
    // The quote, CR and LF are percent-encoded while the space and colon stay, and the fields list
    // shows no extra part.
    EXPECT_EQ(posts[i].filename, "we%22ird%0D%0AContent-Type: evil%0D%0A.rep");
  }
}

TEST_F(Upload, AGameOnRusSrvGoesToTheRsHostWithItsGameNumberAndRsLines) {
  servers.rs_web = peer.web_host();
  {
    PhpPeer gone;
    // With the ladder's host dead, a stored replay proves that the RS host took it.
    servers.ladder_web = gone.web_host();  // the ladder's host would refuse
  }
  realm_set(servers.rusrv);
  // Chunk 0 fails once and costs one retry; 7000 bytes make two chunks plus the final post.
  peer.plan("500 ok ok");
  const u32 game_number_rs = 1765584123u;
  upload(game_number_rs, put_replay("game.rep", replay_bytes(7000, 34)));
  EXPECT_EQ(peer.replay(game_number_rs), replay_bytes(7000, 34));
  // The RS game number goes out whole in decimal.
  EXPECT_EQ(peer.requests().front().gameid, "1765584123");
  EXPECT_TRUE(logged("[RS] Unable to connect to server to send replay (chunk 0)."));
  EXPECT_TRUE(logged("[RS] Replay upload finished..."));
  for (const std::string& line : log_lines()) EXPECT_EQ(line.find("[WGT]"), std::string::npos) << line;

  // Another realm: the ladder's host.
  servers.ladder_web = peer.web_host();
  servers.rs_web = servers_default().rs_web;
  // An address inside Europe's block is a realm other than RusSrv, so the ladder's host and [WGT]
  // lines are used.
  realm_set(servers.europe | 5);
  upload(35, put_replay("other.rep", "abc"));
  EXPECT_EQ(peer.replay(35), "abc");
  EXPECT_TRUE(logged("[WGT] Replay upload finished..."));

  // No realm known, with the RusSrv address set to 0: no RusSrv game, the ladder's host.
  servers.rusrv = 0;
  realm_set(0);
  upload(36, put_replay("third.rep", "abcd"));
  EXPECT_EQ(peer.replay(36), "abcd");
  // The counts cover the whole log: two [WGT] uploads and one [RS] upload.
  EXPECT_EQ(count_lines("[WGT] Replay upload finished..."), 2);
  EXPECT_EQ(count_lines("[RS] Replay upload finished..."), 1);
}

TEST_F(Upload, StartingAnUploadRunsItOnItsOwnThread) {
  std::string bytes = replay_bytes(11000, 40);
  upload_start(40, put_replay("game.rep", bytes).c_str());
  // The first line is already in the log when upload_start returns, before the thread's work is
  // done.
  EXPECT_EQ(log_lines().front(), "[WGT] Sending replay to server...");
  ASSERT_TRUE(wait_for_end());
  EXPECT_TRUE(logged("[WGT] Replay upload finished..."));
  EXPECT_EQ(peer.replay(40), bytes);
}

TEST_F(Upload, NothingStartsWhileTheLauncherIsDisabledOrWithoutAPath) {
  std::string path = put_replay("game.rep", "abc");
  launcher_enabled = 0;
  upload_start(41, path.c_str());
  launcher_enabled = 1;
  upload_start(42, "");
  upload_start(43, nullptr);
  // 300 ms give a wrongly started thread time to log or post something.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_TRUE(log_lines().empty());
  EXPECT_TRUE(peer.requests().empty());
}

TEST_F(Upload, AThreadThatCannotStartIsShownInABox) {
  stand_in::set_thread_start_fails(true);
  upload_start(44, put_replay("game.rep", "abc").c_str());
  std::vector<stand_in::BoxRecord> boxes = stand_in::boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "error");
  // The failure is shown in a message box with this caption and text.
  EXPECT_EQ(boxes[0].text, "[WGT] Can not create the replay thread");
}

TEST_F(Upload, AReplayWithTextArrivesByteIdenticalAndItsTextChecksGood) {
  // The real replay of the fixtures, saved in the game's folder and given its text section by
  // the plugin's own code, as at a game's end.
  std::snprintf(game_directory, sizeof game_directory, "%s\\", dir.path().c_str());
  dir.write("maps/replays/ladder.rep", rwt_test::fixture_replay());
  // rwtrecord is global, so it is turned on only for rwt_embed and then restored.
  u32 saved_rwtrecord = rwtrecord;
  rwtrecord = 1;
  text_store_reset();
  text_store_add(1, "Replay saved by Boxer with Velkor 1.0.0.0");
  text_store_add(460, "Boxer: gl hf");
  text_store_add(82800, "Yellow: gg");
  rwt_embed("ladder.rep");
  rwtrecord = saved_rwtrecord;
  std::string saved = dir.read("maps/replays/ladder.rep");
  // The replay is over 10000 bytes, so it is sent in at least three chunks.
  ASSERT_GT(saved.size(), 10000u);

  std::string path = std::string(game_directory) + "maps\\replays\\ladder.rep";
  upload_start(50, path.c_str());
  ASSERT_TRUE(wait_for_end());
  ASSERT_TRUE(logged("[WGT] Replay upload finished..."));
  ASSERT_EQ(peer.replay(50), saved);
  for (const PhpPeer::Request& r : peer.requests())
    if (r.action == "postreplay") {
      // No chunk is larger than 5000 bytes.
      EXPECT_LE(r.size, 5000);
    }

  TempDir check;
  check.write("received.rep", peer.replay(50));
  // The paths are single-quoted for the shell, and the tool's output and errors go into the
  // verdict file.
  std::string command = std::string(VELKOR_RWT_COMMAND) + " verify '" + check.file("received.rep") + "' >'" +
                        check.file("verdict") + "' 2>&1";
  int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << check.read("verdict");
  // A zero exit status alone is not enough; the tool's verdict must also say "good".
  EXPECT_NE(check.read("verdict").find("good"), std::string::npos) << check.read("verdict");
}

// ---- the notices of a game's start and result ----------------------------------------------

class Notices : public UploadBase {};

TEST_F(Notices, AGameStartedWithAWGTourSessionIsALadderGame) {
  struct Case {
    u8 logged_in, wgtour_session, thread_started;
    u32 ladder_game;
    // Only logged_in and wgtour_session together make a ladder game; thread_started 0 adds the box
    // but keeps the line.
    bool line, box;
  } cases[] = {
      {1, 1, 1, 1, true, false},
      {1, 1, 0, 1, true, true},
      {1, 0, 1, 0, false, false},
      {0, 1, 1, 0, false, false},
      {0, 0, 0, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.logged_in) + std::to_string(c.wgtour_session) + std::to_string(c.thread_started));
    // The log is emptied for each case, because logged searches the whole file.
    dir.write("velkor-debug.txt", "");
    stand_in::clear_boxes();
    wgt_session.logged_in = c.logged_in;
    wgt_session.wgtour_session = c.wgtour_session;
    thread_started = c.thread_started;
    game_number = 77;
    // wgtour_game is preset to the opposite of the expected value, so the check shows it is
    // written in every case.
    wgtour_game = 1 - c.ladder_game;
    wgtour_game_start();
    // game_number becomes 0 in every case.
    EXPECT_EQ(game_number, 0u);
    EXPECT_EQ(wgtour_game, c.ladder_game);
    EXPECT_EQ(logged("Starting WGTour game."), c.line);
    std::vector<stand_in::BoxRecord> boxes = stand_in::boxes();
    ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes[0].caption, "Velkor Critical Error");
      EXPECT_EQ(boxes[0].text, "Critical error: WGTour thread not started. Restart BW/launcher.");
    }
  }
}

TEST_F(Notices, AResultIsPreparedOnlyWhileTheLauncherIsEnabled) {
  struct Case {
    u32 launcher;
    u8 thread_started;
    bool line, box;
  } cases[] = {
      {1, 1, true, false},
      {1, 0, true, true},
      {0, 0, false, false},
      {0, 1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.launcher) + std::to_string(c.thread_started));
    dir.write("velkor-debug.txt", "");
    stand_in::clear_boxes();
    launcher_enabled = c.launcher;
    thread_started = c.thread_started;
    // With the launcher on, a thread that has not started adds a box but still logs the line.
    wgtour_game_result(1);
    EXPECT_EQ(logged("Preparing result to be sent to server..."), c.line);
    EXPECT_EQ(stand_in::boxes().size(), c.box ? 1u : 0u);
  }
}

}  // namespace
