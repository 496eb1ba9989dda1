// Form posts over the stand-in's libcurl, against a raw HTTP listener on loopback that records
// the request's bytes and answers as each case asks (or not at all).
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/http.h"
#include "platform/net.h"

namespace {

using namespace std::string_literals;
// The listeners bind here with port 0, so the system picks a free port.
constexpr u32 loopback = 0x7F000001;

// One connection: reads the request (headers and Content-Length bytes of body), then sends
// the answer after a delay; an empty answer closes the connection without one.
class RawServer {
 public:
  // getsockname reads back the port chosen for port 0. The thread starts last, once port_ is set
  // and the socket is listening.
  RawServer(std::string answer, int delay_ms = 0) : answer_(std::move(answer)), delay_ms_(delay_ms) {
    listener_ = plat::tcp_socket();
    EXPECT_TRUE(plat::socket_bind(listener_, loopback, 0));
    sockaddr_in at{};
    socklen_t size = sizeof at;
    ::getsockname(static_cast<int>(listener_), reinterpret_cast<sockaddr*>(&at), &size);
    port_ = ntohs(at.sin_port);
    ::listen(static_cast<int>(listener_), 4);
    thread_ = std::thread([this] { serve(); });
  }
  // Blocks until serve ends, which takes one accepted connection. That is why every server in
  // these tests receives a post.
  ~RawServer() {
    thread_.join();
    plat::socket_close(listener_);
  }
  u16 port() const { return port_; }
  // Valid once the post has returned.
  const std::string& request() const { return request_; }
  // Everything after the blank line that ends the headers, or empty if that line never arrived.
  std::string request_body() const {
    std::size_t end = request_.find("\r\n\r\n");
    return end == std::string::npos ? "" : request_.substr(end + 4);
  }
  // Keeps the CRLF of the last header line, so every header can be searched as "\r\n...\r\n".
  std::string request_head() const { return request_.substr(0, request_.find("\r\n\r\n") + 2); }

 private:
  void serve() {
    int client = ::accept(static_cast<int>(listener_), nullptr, nullptr);
    if (client < 0) return;
    char piece[4096];
    // Stays npos until the headers are complete, then becomes the header length plus 4 plus
    // Content-Length. For example, headers ending at 150 with Content-Length 6 make it 160.
    std::size_t wanted = std::string::npos;
    while (request_.size() < wanted) {
      ssize_t got = ::recv(client, piece, sizeof piece, 0);
      // A closed or failed connection ends the reading with whatever has arrived.
      if (got <= 0) break;
      request_.append(piece, static_cast<std::size_t>(got));
      std::size_t end = request_.find("\r\n\r\n");
      if (end != std::string::npos && wanted == std::string::npos) {
        std::size_t length_at = request_.find("Content-Length: ");
        // Only a Content-Length before the blank line counts; without one the body length is taken
        // as 0.
        std::size_t length = length_at < end ? std::stoul(request_.substr(length_at + 16)) : 0;
        wanted = end + 4 + length;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms_));
    // MSG_NOSIGNAL keeps a send on a connection the client already dropped, as in the time-out
    // case, from raising SIGPIPE.
    if (!answer_.empty()) ::send(client, answer_.data(), answer_.size(), MSG_NOSIGNAL);
    ::close(client);
  }

  std::string answer_;
  int delay_ms_;
  plat::Socket listener_;
  u16 port_ = 0;
  std::string request_;
  std::thread thread_;
};

// The exact Content-Length and "Connection: close" let the client read the body to its end.
std::string ok_answer(const std::string& body, const std::string& status = "200 OK") {
  return "HTTP/1.1 " + status + "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

struct Post {
  plat::HttpReply reply;
  // 64 bytes: at most 63 characters of answer plus the terminator.
  char body[64] = {};
  bool sent = false;
};

// Only the receive time-out varies between calls; the other time values are fixed here.
Post post_to(u16 port, const std::string& body, u32 receive_timeout_ms = 25000) {
  Post p;
  p.reply.body = p.body;
  p.reply.body_size = sizeof p.body;
  const char boundary[] = "---------------------------0029482318BE";
  plat::HttpForm form{"127.0.0.1", port, "/replayChunk.php", boundary, body.data(), static_cast<u32>(body.size()),
                      3000, 25000, receive_timeout_ms, 60000};
  p.sent = plat::http_post_form(form, &p.reply);
  return p;
}

TEST(Http, TheBodyGoesOutAsItIsWithTheFormHeaderAndTheAnswerComesBack) {
  RawServer server(ok_answer("1"));
  // The s suffix keeps the embedded NUL inside the string, so the NUL and 0xFF bytes are sent as
  // part of the body.
  std::string body = "--x\r\nbinary \0\xff bytes\r\n--x--\r\n"s;
  body += std::string(6000, '\x7f');  // larger than one chunk: no "Expect: 100-continue" wait
  Post p = post_to(server.port(), body);
  ASSERT_TRUE(p.sent);
  EXPECT_EQ(p.reply.failure_count, 0u);
  EXPECT_EQ(p.reply.status, 200u);
  EXPECT_STREQ(p.body, "1");

  std::string head = server.request_head();
  EXPECT_EQ(head.rfind("POST /replayChunk.php HTTP/1.1\r\n", 0), 0u) << head;
  EXPECT_NE(head.find("\r\nContent-Type: multipart/form-data; boundary=---------------------------0029482318BE\r\n"),
            std::string::npos);
  EXPECT_NE(head.find("\r\nUser-Agent: WinInetPost/0.1\r\n"), std::string::npos);
  EXPECT_NE(head.find("\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"), std::string::npos);
  EXPECT_EQ(head.find("Expect:"), std::string::npos);
  EXPECT_EQ(head.find("Accept:"), std::string::npos);
  // The body arrives byte for byte, binary bytes included.
  EXPECT_EQ(server.request_body(), body);
}

TEST(Http, AnErrorStatusIsAnAnswerWithItsStatus) {
  RawServer server(ok_answer("Internal Server Error", "500 Internal Server Error"));
  Post p = post_to(server.port(), "x");
  ASSERT_TRUE(p.sent);
  EXPECT_EQ(p.reply.status, 500u);
  EXPECT_STREQ(p.body, "Internal Server Error");
}

TEST(Http, TheAnswerIsKeptWithinItsBuffer) {
  RawServer server(ok_answer(std::string(5000, '7')));
  Post p = post_to(server.port(), "x");
  ASSERT_TRUE(p.sent);
  EXPECT_EQ(p.reply.failure_count, 0u) << "a full buffer ends the reading, it is no failure";
  // 5000 bytes meet a 64-byte buffer: 63 are kept, and the last byte holds the terminator.
  EXPECT_EQ(p.reply.body_length, sizeof p.body - 1);
  EXPECT_EQ(std::string(p.body), std::string(sizeof p.body - 1, '7'));
}

TEST(Http, FailuresNameTheirStepAndTheWinInetCode) {
  {
    u16 closed_port;
    {
      // This server takes one post and ends. Once it is destroyed, its port has no listener.
      RawServer probe(ok_answer(""));
      closed_port = probe.port();
      post_to(closed_port, "x");  // lets the probe's thread end
    }
    Post p = post_to(closed_port, "x");  // nobody listens there any more
    EXPECT_FALSE(p.sent);
    ASSERT_EQ(p.reply.failure_count, 1u);
    EXPECT_EQ(p.reply.failures[0].step, plat::HttpStep::http_send_request);
    EXPECT_EQ(p.reply.failures[0].error, plat::ERROR_INTERNET_CANNOT_CONNECT_);
  }
  {
    RawServer server("");  // reads the request and closes without a word
    Post p = post_to(server.port(), "x");
    EXPECT_FALSE(p.sent);
    ASSERT_EQ(p.reply.failure_count, 1u);
    EXPECT_EQ(p.reply.failures[0].step, plat::HttpStep::http_send_request);
    EXPECT_EQ(p.reply.failures[0].error, plat::ERROR_HTTP_INVALID_SERVER_RESPONSE_);
  }
  {
    // Answers after 2500 ms, well past the 1000 ms receive time-out passed below. The destructor
    // still waits out the delay.
    RawServer server(ok_answer("late"), 2500);  // answers after the receive time-out
    Post p = post_to(server.port(), "x", 1000);
    EXPECT_FALSE(p.sent);
    ASSERT_EQ(p.reply.failure_count, 1u);
    EXPECT_EQ(p.reply.failures[0].step, plat::HttpStep::http_send_request);
    EXPECT_EQ(p.reply.failures[0].error, plat::ERROR_INTERNET_TIMEOUT_);
  }
  {
    // The headers promise more body than comes: the reading ends with what came.
    RawServer server("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n12");
    Post p = post_to(server.port(), "x");
    // A status line and headers did come, so the post counts as sent. Only the body read failed,
    // and the two bytes that arrived are kept.
    EXPECT_TRUE(p.sent);
    ASSERT_EQ(p.reply.failure_count, 1u);
    EXPECT_EQ(p.reply.failures[0].step, plat::HttpStep::internet_read_file);
    EXPECT_EQ(p.reply.failures[0].error, plat::ERROR_INTERNET_CONNECTION_ABORTED_);
    EXPECT_STREQ(p.body, "12");
  }
  {
    Post p;
    p.reply.body = p.body;
    p.reply.body_size = sizeof p.body;
    // A host containing a space and a slash fails before any connection is tried, at
    // internet_connect.
    plat::HttpForm form{"bad host/name", 80, "/replayChunk.php", "b", "x", 1, 3000, 25000, 25000, 60000};
    EXPECT_FALSE(plat::http_post_form(form, &p.reply));
    ASSERT_EQ(p.reply.failure_count, 1u);
    EXPECT_EQ(p.reply.failures[0].step, plat::HttpStep::internet_connect);
    EXPECT_EQ(p.reply.failures[0].error, plat::ERROR_INTERNET_INVALID_URL_);
  }
}

TEST(Http, StepNamesAreTheWinInetCalls) {
  EXPECT_STREQ(plat::http_step_name(plat::HttpStep::internet_open), "InternetOpen");
  EXPECT_STREQ(plat::http_step_name(plat::HttpStep::internet_connect), "InternetConnect");
  EXPECT_STREQ(plat::http_step_name(plat::HttpStep::http_open_request), "HttpOpenRequest");
  EXPECT_STREQ(plat::http_step_name(plat::HttpStep::http_send_request), "HttpSendRequest");
  EXPECT_STREQ(plat::http_step_name(plat::HttpStep::http_query_info), "HttpQueryInfo");
  EXPECT_STREQ(plat::http_step_name(plat::HttpStep::internet_read_file), "InternetReadFile");
}

}  // namespace
