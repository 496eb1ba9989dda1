// The form post of the replay upload, against the PHP page of the tests' web host (the test
// program runs beside it: tests/platform/contract/with_web_host.py).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/http.h"
#include "platform/net.h"
#include "tests/platform/contract/side.h"

namespace {

struct WebHost {
  std::string host;
  u16 port = 0;
  explicit WebHost(const char* variable = "VELKOR_CONTRACT_WEB") {
    const char* value = std::getenv(variable);  // "ADDRESS:PORT"
    const char* colon = value != nullptr ? std::strchr(value, ':') : nullptr;
    if (colon == nullptr) return;
    host.assign(value, static_cast<std::size_t>(colon - value));
    port = static_cast<u16>(std::atoi(colon + 1));
  }
};

std::string field(const char* boundary, const char* name, const char* value) {
  return std::string("--") + boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
}

// One post with 5 s for each wait and the given limit for the whole post.
struct Post {
  std::string body;
  char answer[1024] = {};
  plat::HttpReply reply;
  bool sent = false;
  Post(const std::string& host, u16 port, const char* object, const std::string& form_body, u32 limit_ms = 20000)
      : body(form_body) {
    plat::HttpForm form{host.c_str(), port, object, "velkorboundary", body.data(), static_cast<u32>(body.size()),
                        5000, 5000, 5000, limit_ms};
    reply.body = answer;
    reply.body_size = sizeof answer;
    sent = plat::http_post_form(form, &reply);
  }
};

std::string chunk_form() {
  const char* b = "velkorboundary";
  return field(b, "gameid", "41") + field(b, "action", "postreplay") + field(b, "chunkno", "0") + "--" + b +
         "\r\nContent-Disposition: form-data; name=\"upload_file\"; filename=\"a.rep\"\r\n"
         "Content-Type: application/octet-stream\r\n\r\nREPLAYBYTES\r\n--" + b + "--\r\n";
}

TEST(Http, AFormReachesThePageAndItsAnswerComesBack) {
  WebHost web;
  ASSERT_NE(web.port, 0) << "VELKOR_CONTRACT_WEB names the test web host";
  Post chunk(web.host, web.port, "/replayChunk.php", chunk_form());
  ASSERT_TRUE(chunk.sent);
  EXPECT_EQ(chunk.reply.status, 200u);
  EXPECT_STREQ(chunk.answer, "1") << "the page parsed the form and stored the chunk";

  const char* b = "velkorboundary";
  Post finish(web.host, web.port, "/replayChunk.php",
              field(b, "gameid", "41") + field(b, "action", "finishreplay") + "--" + b + "--\r\n");
  ASSERT_TRUE(finish.sent);
  EXPECT_STREQ(finish.answer, "1");
}

TEST(Http, AMissingPageIsAnAnswerWithItsStatus) {
  WebHost web;
  ASSERT_NE(web.port, 0);
  Post missing(web.host, web.port, "/no-such-page.php", chunk_form());
  ASSERT_TRUE(missing.sent);
  EXPECT_EQ(missing.reply.status, 404u);
}

// The page answers with a space every 100 ms for 30 s before its answer: every wait of the
// client is short, the whole answer is not; the post's own limit ends the reading part-way.
TEST(Http, AnAnswerThatTricklesIsLeftAtThePostsLimit) {
  WebHost web;
  const char* store = std::getenv("VELKOR_CONTRACT_WEB_STORE");
  ASSERT_TRUE(web.port != 0 && store != nullptr);
  std::FILE* plan = std::fopen((std::string(store) + "/plan").c_str(), "wb");
  ASSERT_NE(plan, nullptr);
  std::fputs("trickle:100", plan);
  std::fclose(plan);

  Post trickled(web.host, web.port, "/replayChunk.php", chunk_form(), 2000);
  EXPECT_TRUE(trickled.sent) << "the answer's headers came at once";
  ASSERT_EQ(trickled.reply.failure_count, 1u);
  EXPECT_EQ(trickled.reply.failures[0].step, plat::HttpStep::internet_read_file);
  EXPECT_EQ(trickled.reply.failures[0].error, plat::ERROR_INTERNET_TIMEOUT_);
  EXPECT_EQ(std::string(trickled.answer).find('1'), std::string::npos) << "left before the page's answer came";
  EXPECT_NE(trickled.answer[0], '\0') << "the spaces that came before the limit were read";
}

// The host sends its headers a byte every 100 ms for 30 s: the wait for the answer is left at
// the post's limit, not at the host's end.
TEST(Http, HeadersThatTrickleAreLeftAtThePostsLimit) {
  WebHost slow("VELKOR_CONTRACT_SLOW_HEADERS");
  ASSERT_NE(slow.port, 0) << "VELKOR_CONTRACT_SLOW_HEADERS names the host of slow headers";
  Post stalled(slow.host, slow.port, "/replayChunk.php", chunk_form(), 2000);
  EXPECT_FALSE(stalled.sent);
  ASSERT_EQ(stalled.reply.failure_count, 1u);
  EXPECT_EQ(stalled.reply.failures[0].step, plat::HttpStep::http_send_request);
  EXPECT_EQ(stalled.reply.failures[0].error, plat::ERROR_INTERNET_TIMEOUT_);
  EXPECT_EQ(stalled.reply.status, 0u);
}

TEST(Http, NobodyListeningFailsTheSendStep) {
  plat::Socket probe = plat::tcp_socket();
  u16 port = side::listen_on_free_port(probe, 0x7F000001);
  plat::socket_close(probe);
  Post refused("127.0.0.1", port, "/replayChunk.php", chunk_form());
  EXPECT_FALSE(refused.sent);
  ASSERT_EQ(refused.reply.failure_count, 1u);
  EXPECT_EQ(refused.reply.failures[0].step, plat::HttpStep::http_send_request);
  EXPECT_EQ(refused.reply.failures[0].error, plat::ERROR_INTERNET_CANNOT_CONNECT_);
}

}  // namespace
