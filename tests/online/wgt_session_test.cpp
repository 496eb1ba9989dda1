// The ladder connection: its lock, the transfers over real loopback sockets, connect, logout,
// the disconnect after a failure and the tear-down.
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/game_map.h"
#include "online/ladder_switch.h"
#include "online/launcher_thread.h"
#include "online/realm.h"
#include "online/servers.h"
#include "online/wgt_session.h"
#include "tests/online/online_fixture.h"
#include "tests/support/bounded_call.h"
#include "ui/config_resources.h"
#include "ui/tray_menu.h"

namespace {

using Clock = std::chrono::steady_clock;
using Lines = std::vector<std::string>;

// Elapsed seconds as a double on the steady clock, so a change of the wall clock cannot move the
// timing bounds the tests check.
double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The buffer holds 31 bytes: a holder name is kept to its first 30 characters (see the
// 47-character name below) plus the terminator.
std::string holder() {
  char name[31];
  wgt_lock_holder(name);
  return name;
}

// Counts the entries of /proc/self/fd, which also lists ".", ".." and the descriptor opendir
// itself holds, so only the difference between two counts means anything. It returns 0 if the
// directory cannot be opened.
int open_descriptors() {
  int count = 0;
  if (DIR* fds = ::opendir("/proc/self/fd")) {
    while (::readdir(fds) != nullptr) ++count;
    ::closedir(fds);
  }
  return count;
}

class WgtSession : public OnlineTest {};

// ---- the lock ----

TEST_F(WgtSession, LockRecordsItsHolderAndReleaseFreesIt) {
  // Acquiring records the holder name and sets lock_busy to 1.
  wgt_lock_acquire("login");
  EXPECT_EQ(holder(), "login");
  EXPECT_EQ(wgt_session.lock_busy, 1);
  // The stage is raised here only so that the release can be seen setting it back to 0.
  ++wgt_session.lock_stage;
  // With true the release keeps the holder name, which wgt_fail_disconnect later reports as the
  // segment. With false (below) the name goes back to ">> NONE <<".
  wgt_lock_release(true);
  EXPECT_EQ(holder(), "login") << "kept for the disconnect message";
  EXPECT_EQ(wgt_session.lock_busy, 0);
  EXPECT_EQ(wgt_session.lock_stage, 0);

  // The name is cut to its first 30 characters, "a holder name far longer than " with its trailing
  // space, and acquiring starts the stage at 0.
  wgt_lock_acquire("a holder name far longer than thirty characters");
  EXPECT_EQ(holder(), "a holder name far longer than ");
  EXPECT_EQ(wgt_session.lock_stage, 0);
  wgt_lock_release(false);
  EXPECT_EQ(holder(), ">> NONE <<");
  // Neither release printed anything.
  EXPECT_TRUE(bnet_lines().empty());
}

// The second release finds the lock already free. It prints the error line although quiet is set,
// and it does not leave the section again.
TEST_F(WgtSession, DoubleReleaseIsReportedEvenWhenQuietAndLeavesTheLockUsable) {
  wgt_session.quiet = 1;
  wgt_lock_acquire("logout");
  wgt_lock_release(false);
  wgt_lock_release(false);
  EXPECT_EQ(bnet_lines(), Lines{"[WGT] ERROR: Double release of critical section - please report this!"});

  // The section was left once only: another thread can take it.
  std::thread other([] {
    wgt_lock_acquire("connect");
    wgt_lock_release(false);
  });
  other.join();
  // The other thread's own release also put the holder name back to ">> NONE <<".
  EXPECT_EQ(holder(), ">> NONE <<");
}

TEST_F(WgtSession, AWaiterGivesUpAfterTenSecondsNamingHolderAndStage) {
  std::atomic<bool> taken{false}, let_go{false};
  // The holder thread takes the lock as "requestPlayer", raises the stage to 2 and keeps the lock
  // until let_go is set. The main thread spins on taken, so its own acquire starts only once the
  // lock is really held.
  std::thread holder_thread([&] {
    wgt_lock_acquire("requestPlayer");
    wgt_session.lock_stage += 2;
    taken = true;
    while (!let_go) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    wgt_lock_release(false);
  });
  while (!taken) std::this_thread::sleep_for(std::chrono::milliseconds(5));

  auto start = Clock::now();
  wgt_lock_acquire("login");
  double waited = seconds_since(start);
  // The lower bound of 9.9 seconds allows for timer granularity around the ten-second wait. The
  // upper bound of 20 leaves slack for a loaded machine.
  EXPECT_GE(waited, 9.9);
  EXPECT_LT(waited, 20.0);
  EXPECT_EQ(bnet_lines(),
            Lines{"[WGT] ERROR: Timeout waiting for lock, deadlock in requestPlayer, stage 2 - please report this!"});
  // It carried on without the lock: its release leaves the holder's lock alone.
  wgt_lock_release(false);
  // The holder name and busy count are still the holder thread's, untouched by the waiter that
  // gave up.
  EXPECT_EQ(holder(), "requestPlayer");
  EXPECT_EQ(wgt_session.lock_busy, 1);

  // Once let go, the holder frees the lock with a plain release, which adds no line, so the
  // timeout message stays the only one.
  let_go = true;
  holder_thread.join();
  EXPECT_EQ(holder(), ">> NONE <<");
  EXPECT_EQ(wgt_session.lock_busy, 0);
  EXPECT_EQ(bnet_lines().size(), 1u);
}

// ---- transfers ----

TEST_F(WgtSession, EmptyTransfersSucceedWithoutTheSocket) {
  char buffer[4] = {};
  // Lengths of zero or below return true at once, before the socket is used, so the closed
  // session's socket raises no error here.
  EXPECT_TRUE(wgt_send_all(buffer, 0));
  EXPECT_TRUE(wgt_recv_all(buffer, 0));
  EXPECT_TRUE(wgt_recv_all(buffer, -5));
  EXPECT_TRUE(bnet_lines().empty());

  // With a length the closed session's socket fails the readiness wait.
  wgt_session.quiet = 1;
  EXPECT_FALSE(wgt_recv_all(buffer, 1));
  EXPECT_EQ(plat::socket_last_error(), plat::WSAENOTSOCK_);
  EXPECT_EQ(bnet_lines(), Lines{"Error in select call."}) << "printed even when quiet";
}

// A peer on loopback that the test drives byte by byte.
class Transfers : public WgtSession {
 protected:
  // Binds a listener on port 4243, trying the last address byte from 2 upward and skipping any
  // address already taken. It reads back the address actually bound, connects a client to it and
  // installs that client as the session's socket. The accepted end becomes the peer the tests
  // drive.
  void SetUp() override {
    WgtSession::SetUp();
    listener = plat::tcp_socket();
    // The loop body is empty: the condition binds and advances. If every bind fails, getsockname
    // yields no usable address and the connect assertion below stops the test.
    for (u32 last = 2; last < 255 && !plat::socket_bind(listener, 0x7F3A0100 | last, 4243); ++last) {
    }
    sockaddr_in at{};
    socklen_t size = sizeof at;
    ::getsockname(static_cast<int>(listener), reinterpret_cast<sockaddr*>(&at), &size);
    ::listen(static_cast<int>(listener), 1);
    plat::Socket client = plat::tcp_socket();
    // getsockname gives the address in network order; ntohl turns it into the host-order value
    // that socket_bind was given above.
    ASSERT_TRUE(plat::socket_connect(client, ntohl(at.sin_addr.s_addr), 4243));
    ASSERT_TRUE(plat::socket_set_nonblocking(client, true));  // as wgt_connect leaves it
    wgt_session.socket = client;
    // accept can run after the connect because the backlog of 1 holds the completed connection.
    peer = static_cast<int>(::accept(static_cast<int>(listener), nullptr, nullptr));
  }
  void TearDown() override {
    // The peer is closed only if a test has not already closed it and set it to -1.
    if (peer >= 0) ::close(peer);
    plat::socket_close(listener);
    WgtSession::TearDown();
  }

  plat::Socket listener = plat::invalid_socket;
  int peer = -1;
};

TEST_F(Transfers, BytesArrivingInPiecesAreAssembled) {
  // Two bytes, a 300 ms pause, then four more. wgt_recv_all must loop over the pieces until all
  // six have arrived.
  std::thread sender([this] {
    ::send(peer, "ab", 2, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::send(peer, "cdef", 4, 0);
  });
  // Seven zeroed bytes for six received, so the last stays a terminator for EXPECT_STREQ.
  char got[7] = {};
  EXPECT_TRUE(wgt_recv_all(got, 6));
  EXPECT_STREQ(got, "abcdef");
  sender.join();
  EXPECT_TRUE(wgt_send_all("xyz", 3));
  char back[4] = {};
  // MSG_WAITALL makes the peer's recv return only when all three bytes are in.
  EXPECT_EQ(::recv(peer, back, 3, MSG_WAITALL), 3);
  EXPECT_STREQ(back, "xyz");
}

TEST_F(Transfers, ASilentPeerTimesTheReceiveOutAfterTwoWaits) {
  char got[4];
  auto start = Clock::now();
  // The peer sends nothing, so the receive ends with WSAETIMEDOUT. The asserted window is 1.9 to 5
  // seconds.
  EXPECT_FALSE(wgt_recv_all(got, 4));
  EXPECT_EQ(plat::socket_last_error(), plat::WSAETIMEDOUT_);
  EXPECT_GE(seconds_since(start), 1.9);
  EXPECT_LT(seconds_since(start), 5.0);
}

TEST_F(Transfers, APeerThatClosesFailsTheReceiveWithAResetAfterTenEmptyReceives) {
  ::send(peer, "OK", 2, 0);
  ::close(peer);
  // Set to -1 so that TearDown does not close the descriptor a second time.
  peer = -1;
  char got[3];
  auto start = Clock::now();
  // The two bytes "OK" arrive, and after that each recv returns 0 because the peer has closed.
  // After ten such empty receives the call fails with WSAECONNRESET instead of waiting.
  EXPECT_FALSE(wgt_recv_all(got, 3));
  EXPECT_EQ(plat::socket_last_error(), plat::WSAECONNRESET_);
  EXPECT_LT(seconds_since(start), 1.0) << "an orderly close is readable at once";
}

TEST_F(Transfers, APeerThatNeverReadsTimesTheSendOutAfterTwoWaits) {
  // 64u << 20 is 67,108,864 bytes, which still fits the i32 length passed below.
  std::vector<char> lots(64u << 20, 'x');  // more than both ends' buffers hold
  auto start = Clock::now();
  EXPECT_FALSE(wgt_send_all(lots.data(), static_cast<i32>(lots.size())));
  EXPECT_EQ(plat::socket_last_error(), plat::WSAETIMEDOUT_);
  // Sending stops once both socket buffers are full. The call must then give up with WSAETIMEDOUT,
  // no sooner than 5.9 seconds.
  EXPECT_GE(seconds_since(start), 5.9);
}

// ---- connect, logout, disconnect ----

// The socket's TCP option, or -1.
int tcp_option(plat::Socket s, int level, int option) {
  int value = -1;
  socklen_t size = sizeof value;
  return ::getsockopt(static_cast<int>(s), level, option, &value, &size) == 0 ? value : -1;
}

TEST_F(WgtSession, ConnectReachesTheConfiguredServerOnItsPort) {
  // A separate peer process acts as the ladder server. use_ladder points the configured server at
  // it.
  PeerProcess peer("ladder_peer.py", {});
  ASSERT_TRUE(peer.ready());
  use_ladder(peer);
  EXPECT_TRUE(wgt_connect());
  ASSERT_NE(wgt_session.socket, plat::invalid_socket);
  EXPECT_TRUE(peer.wait_for("connection"));
  // A connection that died while the PC slept is noticed within a minute, not two hours.
  plat::Socket s = wgt_session.socket;
  EXPECT_EQ(tcp_option(s, SOL_SOCKET, SO_KEEPALIVE), 1);
  // With keepalive on, an idle time of 30 seconds, probes 1 second apart and 10 probes, a dead
  // link is detected after about 30 + 10 × 1 = 40 seconds.
  EXPECT_EQ(tcp_option(s, IPPROTO_TCP, TCP_KEEPIDLE), 30);
  EXPECT_EQ(tcp_option(s, IPPROTO_TCP, TCP_KEEPINTVL), 1);
  EXPECT_EQ(tcp_option(s, IPPROTO_TCP, TCP_KEEPCNT), 10);
  // A connect that succeeds leaves the lock free and prints nothing.
  EXPECT_EQ(holder(), ">> NONE <<");
  EXPECT_EQ(wgt_session.lock_busy, 0);
  EXPECT_TRUE(bnet_lines().empty());

  // These fields are set only so that the logout can be seen clearing them. It also closes the
  // socket, which the peer reports as "closed".
  wgt_session.logged_in = 1;
  wgt_session.sequence = 5;
  wgt_logout();
  EXPECT_EQ(wgt_session.socket, plat::invalid_socket);
  EXPECT_EQ(wgt_session.logged_in, 0);
  EXPECT_EQ(wgt_session.sequence, 0u);
  EXPECT_TRUE(peer.wait_for("closed"));
  EXPECT_EQ(bnet_lines(), Lines{"Logged out from server"});
}

TEST_F(WgtSession, AFailedConnectDisablesTheLauncherWhoseLogoutClosesTheSocket) {
  servers.ladder = 0x7F3A0201;  // nobody listens there
  EXPECT_FALSE(wgt_connect());
  // The three lines come in this order: the failure, the logout it triggers, then the launcher
  // being disabled.
  EXPECT_EQ(bnet_lines(), (Lines{"[WGT] Failed to connect to server", "Logged out from server", "Launcher disabled"}));
  EXPECT_EQ(wgt_session.socket, plat::invalid_socket);
  EXPECT_EQ(launcher_enabled, 0u);

  // Quiet: the same without a word.
  restart();
  // The unreachable address is set again after restart.
  servers.ladder = 0x7F3A0201;
  wgt_session.quiet = 1;
  EXPECT_FALSE(wgt_connect());
  EXPECT_TRUE(bnet_lines().empty());
  EXPECT_EQ(launcher_enabled, 0u);
}

TEST_F(WgtSession, AFailedConnectDuringAGameKeepsNoSocketOpenForTheNext) {
  servers.ladder = 0x7F3A0201;
  game::game_state.set(3);  // the launcher cannot be disabled now
  EXPECT_FALSE(wgt_connect());
  // The failed socket stays recorded while the launcher remains enabled.
  EXPECT_NE(wgt_session.socket, plat::invalid_socket) << "recorded until a logout";
  EXPECT_EQ(launcher_enabled, 1u);
  // The count is taken after the first failed attempt, so the recorded socket is part of the
  // baseline.
  int open_after_first = open_descriptors();
  EXPECT_FALSE(wgt_connect());
  EXPECT_FALSE(wgt_connect());
  EXPECT_EQ(open_descriptors(), open_after_first) << "each attempt closes the one before";
}

TEST_F(WgtSession, TheMenuDoesNotWaitForAConnectThatGetsNoAnswer) {
  // With "--full-backlog" the peer lets the connect go unanswered.
  auto peer = std::make_unique<PeerProcess>("ladder_peer.py", std::vector<std::string>{"--full-backlog"});
  ASSERT_TRUE(peer->ready());
  use_ladder(*peer);
  // It starts at -1, so the check below fails if the window thread never measured.
  double menu_seconds = -1;
  std::thread window([&] {
    // The thread sleeps 300 ms so that the disable command from the tray menu arrives while
    // wgt_connect is still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the connect is under way
    Clock::time_point start = Clock::now();
    tray_menu_command(IDM_DISABLE_LAUNCHER);
    menu_seconds = seconds_since(start);
  });
  bool connected = true;
  // The second callback destroys the peer process. returned tells whether the connect came back
  // within the 15000 bound.
  bool returned = returns_within(
      15000, [&] { connected = wgt_connect(); }, [&] { peer.reset(); });
  window.join();
  EXPECT_GE(menu_seconds, 0.0);
  EXPECT_LT(menu_seconds, 1.0) << "the menu waited behind the connect";
  EXPECT_TRUE(returned) << "the connect waited for ever";
  // Disabling the launcher from the menu ends the pending connect: it returns false, with no
  // socket, the launcher off and the lock free.
  EXPECT_FALSE(connected);
  EXPECT_EQ(launcher_enabled, 0u);
  EXPECT_EQ(wgt_session.socket, plat::invalid_socket);
  EXPECT_EQ(holder(), ">> NONE <<");
}

TEST_F(WgtSession, LogoutMessagesFollowTheSessionKind) {
  struct Case {
    u8 wgtour;
    u8 quiet;
    Lines lines;
  };
  // Plain sessions print the plain line, or nothing when quiet. Sessions with wgtour_session set
  // always print the "[WGT]" line, quiet or not.
  const Case cases[] = {{0, 0, {"Logged out from server"}},
                        {0, 1, {}},
                        {1, 0, {"[WGT] Logged out from server"}},
                        {1, 1, {"[WGT] Logged out from server"}}};
  for (const Case& c : cases) {
    // Each case starts from a fresh state, so lines and flags from the previous case do not carry
    // over.
    restart();
    wgt_session.wgtour_session = c.wgtour;
    wgt_session.quiet = c.quiet;
    wgt_logout();
    EXPECT_EQ(bnet_lines(), c.lines) << int(c.wgtour) << int(c.quiet);
    // Every logout clears wgtour_session, whatever its value was before.
    EXPECT_EQ(wgt_session.wgtour_session, 0);
  }
}

// The system's text comes with a line end (FormatMessage's CR LF), which would break the line
// in the chat list, the chat area and the debug log: it is left out, the full stop kept.
TEST_F(WgtSession, DisconnectNamesTheErrorAndTheSegmentThenDisables) {
  // A true release keeps "requestPlayer" as the holder, and wgt_fail_disconnect names it as the
  // segment.
  wgt_lock_acquire("requestPlayer");
  wgt_session.last_error = plat::WSAECONNRESET_;
  wgt_lock_release(true);
  // The disconnect reports the error, logs out, prints the relog notice and disables the launcher.
  // It leaves the lock free.
  wgt_fail_disconnect();
  const std::string disconnected =
      "[WGT] Disconnected from server, error 'An existing connection was forcibly closed by the remote host.', "
      "segment requestPlayer";
  EXPECT_EQ(bnet_lines(), (Lines{disconnected, "Logged out from server",
                                 "[WGT] Launcher is now disabled. Please relog to reenable it.", "Launcher disabled"}));
  EXPECT_EQ(log_lines().at(0), disconnected);
  EXPECT_EQ(launcher_enabled, 0u);
  EXPECT_EQ(holder(), ">> NONE <<");
}

TEST_F(WgtSession, DisconnectWithoutASystemTextGivesTheCodeAndQuietSaysNothing) {
  wgt_lock_acquire("login");
  // 4242 has no system text, so its number is printed.
  wgt_session.last_error = 4242;
  wgt_lock_release(true);
  wgt_fail_disconnect();
  EXPECT_EQ(bnet_lines().at(0), "[WGT] Disconnected from server, error code 4242, segment login");

  restart();
  wgt_session.quiet = 1;
  wgt_session.wgtour_session = 1;
  wgt_session.last_error = plat::WSAETIMEDOUT_;
  // Quiet removes every line except the "[WGT]" logout that a wgtour session always prints. The
  // launcher is still disabled.
  wgt_fail_disconnect();
  EXPECT_EQ(bnet_lines(), Lines{"[WGT] Logged out from server"});
  EXPECT_EQ(launcher_enabled, 0u);
}

// At an unload the log-out waits a bounded time for a lock that another thread holds (a
// transfer that hangs), and is left out when it stays busy.
TEST_F(WgtSession, ShutdownLeavesTheLogOutOutWhileAnotherThreadKeepsTheLock) {
  PeerProcess peer("ladder_peer.py", {});
  ASSERT_TRUE(peer.ready());
  use_ladder(peer);
  ASSERT_TRUE(wgt_connect());
  std::atomic<bool> taken{false};
  std::atomic<bool> let_go{false};
  // Another thread holds the lock until let_go is set, and main waits until it has taken it.
  std::thread other([&] {
    wgt_lock_acquire("requestPlayer");
    taken = true;
    while (!let_go) plat::sleep_ms(1);
    wgt_lock_release(false);
  });
  while (!taken) plat::sleep_ms(1);
  realm_set(0x7F000005);
  // With the lock held elsewhere, a 100 and a 0 argument both return false. The realm is forgotten
  // anyway, while the socket and holder stay as they were.
  EXPECT_FALSE(wgt_shutdown(100));
  EXPECT_FALSE(wgt_shutdown(0));
  EXPECT_EQ(realm_address(), 0u);
  EXPECT_NE(wgt_session.socket, plat::invalid_socket) << "not logged out";
  EXPECT_EQ(holder(), "requestPlayer");
  EXPECT_TRUE(bnet_lines().empty()) << "no lock message: the caller reports";
  let_go = true;
  other.join();

  // Once the lock is free, shutdown logs out and prints the usual line.
  EXPECT_TRUE(wgt_shutdown(100));
  EXPECT_EQ(wgt_session.socket, plat::invalid_socket);
  EXPECT_EQ(bnet_lines(), Lines{"Logged out from server"});
  EXPECT_EQ(holder(), ">> NONE <<");
}

TEST_F(WgtSession, ShutdownForgetsTheRealmAndLogsOutOnlyWhereStartUpCreatedTheLock) {
  PeerProcess peer("ladder_peer.py", {});
  ASSERT_TRUE(peer.ready());
  use_ladder(peer);
  ASSERT_TRUE(wgt_connect());
  realm_set(0x7F000005);
  EXPECT_TRUE(wgt_shutdown(0));
  EXPECT_EQ(realm_address(), 0u);
  EXPECT_EQ(wgt_session.socket, plat::invalid_socket);
  EXPECT_EQ(bnet_lines(), Lines{"Logged out from server"});

  // The launcher's process: detach without start-up.
  wgt_session.lock_created = false;
  realm_set(0x7F000005);
  EXPECT_TRUE(wgt_shutdown(0));
  EXPECT_EQ(realm_address(), 0u);
  EXPECT_EQ(bnet_lines().size(), 1u) << "no logout without the lock";
  // Restored so that code after this test sees the lock as created again.
  wgt_session.lock_created = true;
}

}  // namespace
