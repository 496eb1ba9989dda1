// The IM bridge over real UDP sockets on 127.0.0.1: datagrams the Miranda side sends to port 2078
// show in the game, and the i command sends to port 2077. The test's own sockets are plain BSD
// sockets, independent of the plugin's platform layer.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>
#include <string>
#include <vector>

#include "commands/command_parse.h"
#include "core/game_map.h"
#include "core/plugin_state.h"
#include "core/print.h"
#include "online/im_bridge.h"
#include "platform/standin/stand_in.h"
#include "state/match_state.h"
#include "tests/support/fake_game.h"
#include "tests/support/temp_dir.h"

namespace {

sockaddr_in loopback(u16 port) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return at;
}

void send_datagram(const std::string& bytes) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to = loopback(im_listen_port);
  EXPECT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
            static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// What the Miranda side receives on 127.0.0.1:2077.
class MirandaSide {
 public:
  MirandaSide() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at = loopback(im_send_port);
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  }
  ~MirandaSide() { ::close(fd_); }
  bool bound() const { return bound_; }
  // The next datagram within timeout_ms, or false.
  bool receive(std::string* bytes, u32* source, int timeout_ms) {
    pollfd one{fd_, POLLIN, 0};
    if (::poll(&one, 1, timeout_ms) != 1) return false;
    char buffer[70000];
    sockaddr_in from{};
    socklen_t from_size = sizeof from;
    ssize_t n = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &from_size);
    if (n < 0) return false;
    bytes->assign(buffer, static_cast<std::size_t>(n));
    *source = ntohl(from.sin_addr.s_addr);
    return true;
  }

 private:
  int fd_ = -1;
  bool bound_ = false;
};

// The ports are the machine's: a game of another build's scenarios running meanwhile would show
// this test's datagrams, or take its own. The tests hold them alone, as run_scenario.py's
// "#! im-ports alone" does (the same lock files, and the turn first).
int hold_ports_alone() {
  int turn = ::open("/tmp/velkor-im-ports.lock.turn", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  int ports = ::open("/tmp/velkor-im-ports.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (turn >= 0) ::flock(turn, LOCK_EX);
  if (ports >= 0) ::flock(ports, LOCK_EX);
  if (turn >= 0) ::close(turn);
  return ports;  // held until closed
}

class ImBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    if (ports_held < 0) ports_held = hold_ports_alone();  // for the life of the test's process
    fresh_game();
    stand_in::reset();
    in_game(true, true);
    // The Battle.net chat screen, where lines printed outside a game go (its tenth child).
    plat::WindowHandle dialog = stand_in::create_window("SDlgDialog", nullptr);
    for (int i = 0; i < 17; ++i) {
      plat::WindowHandle child = stand_in::create_window("Static", dialog);
      if (i == 9) chat_list = child;
    }
    ASSERT_TRUE(listener_started()) << "port " << im_listen_port << " is held by another process";
    shown();
  }
  void TearDown() override {
    patches_installed = 0;
    match = MatchState{};
  }

  void in_game(bool on_screen, bool live) {
    game::game_state.set(on_screen ? 3 : 0);
    match_flag_set(match.is_live_game, live ? 1 : 0);
    match_flag_set(match.is_replay, 0);
  }

  // Lines shown since the last call: in a game through the frame's queue, outside one in the
  // Battle.net chat list.
  std::vector<std::string> shown() {
    chat_queue_drain();
    std::vector<std::string> lines = fake_game().printed();
    fake_game().calls.clear();
    std::vector<std::string> listed = stand_in::listbox_strings(chat_list);
    for (std::size_t i = listed_seen; i < listed.size(); ++i) lines.push_back(listed[i]);
    listed_seen = listed.size();
    return lines;
  }
  // Waits until count lines were shown (or 10 seconds passed).
  std::vector<std::string> wait_for(std::size_t count) {
    std::vector<std::string> lines;
    for (int i = 0; i < 1000 && lines.size() < count; ++i) {
      for (std::string& line : shown()) lines.push_back(line);
      if (lines.size() < count) ::usleep(10000);
    }
    return lines;
  }

  // The plugin's listener runs for the life of the process, as in the game: it starts with the
  // first test, which sends numbered pings until one shows and then waits for the last one.
  bool listener_started() {
    static bool started = [this] {
      plat::thread_close(plat::thread_start(im_listener_thread, nullptr));
      std::string last;
      bool seen_any = false;
      for (int ping = 0; ping < 500 && !seen_any; ++ping) {
        last = "ping " + std::to_string(ping);
        send_datagram(last);
        ::usleep(10000);
        for (const std::string& line : shown()) {
          if (line == last) return true;
          seen_any = seen_any || line.rfind("ping ", 0) == 0;
        }
      }
      // Pings sent before the first one arrived may still be on their way: the last one ends them.
      for (int i = 0; seen_any && i < 1000; ++i) {
        for (const std::string& line : shown())
          if (line == last) return true;
        ::usleep(10000);
      }
      return false;
    }();
    return started;
  }

  plat::WindowHandle chat_list = nullptr;
  std::size_t listed_seen = 0;
  static inline int ports_held = -1;
};

TEST_F(ImBridge, DatagramsShowInTheGameCutTo80CharactersAndTwoDots) {
  struct Case {
    std::string sent;
    std::string shown;
  } cases[] = {
      {"Bob: hello" + std::string(1, '\0'), "Bob: hello"},
      {std::string(80, 'a'), std::string(80, 'a')},
      {std::string(81, 'b'), std::string(80, 'b') + ".."},
      {std::string(100, 'c') + std::string(1, '\0'), std::string(80, 'c') + ".."},
      {"no terminator", "no terminator"},
      {"up to the first" + std::string(1, '\0') + "terminator", "up to the first"},
      {"%s %n %x %%", "%s %n %x %%"},  // text, never a format
  };
  for (const Case& c : cases) send_datagram(c.sent);
  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.shown);
  EXPECT_EQ(wait_for(expected.size()), expected);
}

TEST_F(ImBridge, ReplaysCutTooAndTheFlagsOutliveTheGame) {
  in_game(true, false);
  match_flag_set(match.is_replay, 1);
  send_datagram(std::string(90, 'r'));
  EXPECT_EQ(wait_for(1), std::vector<std::string>{std::string(80, 'r') + ".."});

  game::game_state.set(0);  // back in the menus: the flags keep their values until the next game
  send_datagram(std::string(90, 'm'));
  EXPECT_EQ(wait_for(1), std::vector<std::string>{std::string(80, 'm') + ".."});
}

TEST_F(ImBridge, BeforeAnyGameTheWholeTextShows) {
  in_game(false, false);
  send_datagram(std::string(300, 'w'));
  EXPECT_EQ(wait_for(1), std::vector<std::string>{std::string(300, 'w')});
}

TEST_F(ImBridge, AnOversizedDatagramShowsItsBeginningAndTheBridgeStaysUp) {
  send_datagram(std::string(40000, 'o'));
  send_datagram("still here");
  EXPECT_EQ(wait_for(2), (std::vector<std::string>{std::string(80, 'o') + "..", "still here"}));
}

TEST_F(ImBridge, ControlBytesNeitherBreakLinesNorReachTheLogUnescaped) {
  TempDir dir;
  std::snprintf(log_path, sizeof log_path, "%s", dir.file("velkor-debug.txt").c_str());
  log_enabled = 1;
  // A forged log line after the line break, the game's colour codes, and other control bytes.
  const std::string sent = "hi\r\n12:00:00-> [WGT] Login successful\x03red\x1f\x7f\ttab\x0b\x0c.";
  struct Case {
    bool in_game;  // the game's chat area, else the Battle.net list
  } cases[] = {{true}, {false}};
  for (const Case& c : cases) {
    in_game(c.in_game, false);
    send_datagram(sent);
    EXPECT_EQ(wait_for(1), std::vector<std::string>{"hi  12:00:00-> [WGT] Login successful\x03red\x1f\x7f\ttab  ."})
        << c.in_game;
  }
  log_enabled = 0;
  std::string log = dir.read("velkor-debug.txt");
  const std::string logged = "-> hi\\x0d\\x0a12:00:00-> [WGT] Login successful\\x03red\\x1f\x7f\\x09tab\\x0b\\x0c.\n";
  std::size_t first = log.find(logged);
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(log.find(logged, first + 1), std::string::npos) << "both datagrams, one line each";
  for (char byte : log) EXPECT_TRUE(byte == '\n' || static_cast<unsigned char>(byte) >= 0x20) << static_cast<int>(byte);
}

TEST_F(ImBridge, AFloodShowsABoundedNumberOfLinesAFrameAndCountsWhatWasDropped) {
  int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in to = loopback(im_listen_port);
  for (int i = 0; i < 20000; ++i) {
    std::string text = "flood " + std::to_string(i);
    ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  ::close(fd);
  ::usleep(1000000);  // the listener takes what arrived; no frame runs meanwhile

  std::vector<std::string> all;
  for (int frame = 0; frame < 100; ++frame) {
    chat_queue_drain();
    std::vector<std::string> lines = fake_game().printed();
    fake_game().calls.clear();
    EXPECT_LE(lines.size(), 16u) << "frame " << frame;
    all.insert(all.end(), lines.begin(), lines.end());
    if (lines.empty()) break;
  }
  ASSERT_FALSE(all.empty());
  std::smatch dropped;
  ASSERT_TRUE(std::regex_match(all.back(), dropped, std::regex(R"(\.\.\. (\d+) lines dropped)"))) << all.back();
  EXPECT_GT(std::stoi(dropped[1]), 0);
  EXPECT_LE(all.size(), 129u) << "a capped queue and the count";
  for (std::size_t i = 0; i + 1 < all.size(); ++i) EXPECT_EQ(all[i].rfind("flood ", 0), 0u) << all[i];
}

TEST_F(ImBridge, TheICommandSendsTheTextAndItsTerminatorToTheMirandaSide) {
  MirandaSide miranda;
  ASSERT_TRUE(miranda.bound()) << "port " << im_send_port << " is held by another process";
  stand_in::create_window("IM2VK", nullptr);
  ASSERT_EQ(command_parse("/i Bob hello"), 1u);
  std::string received;
  u32 source = 0;
  ASSERT_TRUE(miranda.receive(&received, &source, 5000));
  EXPECT_EQ(received, std::string("Bob hello") + '\0');
  // The socket is left to the send, which binds it to the loopback address that reaches the
  // Miranda side (not to the host name's address, which may not resolve).
  EXPECT_EQ(source, u32{INADDR_LOOPBACK});
  EXPECT_TRUE(shown().empty());
  EXPECT_TRUE(stand_in::boxes().empty());
}

// The lowest descriptor number that is free now.
int lowest_free_descriptor() {
  int fd = ::dup(0);
  ::close(fd);
  return fd;
}

TEST_F(ImBridge, AFailedSendSaysSoInTheChatAreaAndTheLogAndRaisesNoBox) {
  MirandaSide miranda;
  ASSERT_TRUE(miranda.bound()) << "port " << im_send_port << " is held by another process";
  stand_in::create_window("IM2VK", nullptr);
  TempDir dir;
  std::snprintf(log_path, sizeof log_path, "%s", dir.file("velkor-debug.txt").c_str());
  log_enabled = 1;
  enum class Failure { winsock, no_socket, too_long };
  struct Case {
    Failure failure;
    std::string line;
  } cases[] = {
      {Failure::winsock, "Message not sent to Miranda: Could not open Windows connection."},
      // The process may open no more descriptors (the system's limit: a socket is one).
      {Failure::no_socket, "Message not sent to Miranda: Could not create socket. (WinSock error 10024)"},
      // More than a UDP datagram holds: the system refuses the send (WSAEMSGSIZE).
      {Failure::too_long, "Message not sent to Miranda: Error transmitting data. (WinSock error 10040)"},
  };
  for (const Case& c : cases) {
    std::string text = c.failure == Failure::too_long ? std::string(70000, 'y') : "Bob hello";
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    if (c.failure == Failure::winsock) stand_in::set_winsock_fails(true);
    if (c.failure == Failure::no_socket) {
      rlimit lowered = saved;
      lowered.rlim_cur = static_cast<rlim_t>(lowest_free_descriptor());
      ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    im_send(text.c_str());
    stand_in::set_winsock_fails(false);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    // In a game the line is an error line (the game's colour code for errors first).
    EXPECT_EQ(shown(), std::vector<std::string>{"\x06" + c.line}) << c.line;
    EXPECT_TRUE(stand_in::boxes().empty()) << c.line;
  }
  log_enabled = 0;
  std::string log = dir.read("velkor-debug.txt");
  for (const Case& c : cases) EXPECT_NE(log.find(c.line + "\n"), std::string::npos) << log;
  std::string received;
  u32 source = 0;
  EXPECT_FALSE(miranda.receive(&received, &source, 300)) << "nothing was sent";
}

TEST_F(ImBridge, WithoutTheMirandaWindowNothingIsSent) {
  MirandaSide miranda;
  ASSERT_TRUE(miranda.bound());
  ASSERT_EQ(command_parse("/i Bob hello"), 1u);
  EXPECT_EQ(shown(), std::vector<std::string>{"Miranda plugin was not found."});
  std::string received;
  u32 source = 0;
  EXPECT_FALSE(miranda.receive(&received, &source, 300));
}

TEST_F(ImBridge, TheIAndRCommandsNeedAMessage) {
  stand_in::create_window("IM2VK", nullptr);
  for (const char* command : {"/i", "/r", "/I", "/R"}) ASSERT_EQ(command_parse(command), 1u) << command;
  EXPECT_EQ(shown(), std::vector<std::string>(4, "You must type the message to be sent"));
  EXPECT_TRUE(fake_game().calls_to("send_chat").empty());
}

}  // namespace
