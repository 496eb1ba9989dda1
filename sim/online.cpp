#include "sim/online.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <vector>

#include "platform/net.h"
#include "platform/standin/stand_in.h"
#include "sim/world.h"

namespace sim {

namespace {

// The module's image: one block for the whole run, since the plugin keeps the module's
// address once it found it. While the module is unloaded its pages are not readable.
u8* battle_snp = nullptr;
u32 battle_snp_size = 0;

// Both ends of a connection and the listener the stand-in accepted it on.
struct Connection {
  int listener = -1, client = -1, server = -1;
  pid_t holder = -1;  // the other process that holds the client end
};
Connection game_connection;
std::vector<Connection> other_connections;
plat::WindowHandle chat_dialog = nullptr;

void close_connection(Connection* c) {
  for (int* fd : {&c->client, &c->server, &c->listener}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  if (c->holder > 0) {
    ::kill(c->holder, SIGKILL);
    ::waitpid(c->holder, nullptr, 0);
  }
  c->holder = -1;
}

// Hands the connection's client end to a child process that holds it and nothing else, so that
// the system's tables name another process as its owner (as with another program on Windows).
// The child ends with the stand-in.
bool hold_in_other_process(Connection* c) {
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(0);
    for (int fd = 3; fd < 4096; ++fd)
      if (fd != c->client) ::close(fd);
    ::fcntl(c->client, F_SETFD, 0);  // kept across the exec
    ::execl("/bin/sleep", "sleep", "infinity", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(c->client);
  c->client = -1;
  c->holder = pid;
  return true;
}

sockaddr_in endpoint(u32 address, u32 port) {
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(static_cast<u16>(port));
  at.sin_addr.s_addr = htonl(address);
  return at;
}

int listen_at(u32 address, u32 port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in at = endpoint(address, port);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 1) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

// Listens at ADDRESS:PORT (a free address of the block for "a.b.c.*") and connects to it;
// from_server_address: the connecting end has the server's address too (otherwise the
// system's choice, 127.0.0.1), so that a connection opened earlier comes first in the
// kernel's sorted table.
std::string open_connection(const std::string& address, u32 port, bool from_server_address, Connection* c) {
  u32 first = 0, last = 0;
  if (!address_range(address, &first, &last)) return "bad address " + address;
  u32 chosen = first;
  for (; chosen <= last && (c->listener = listen_at(chosen, port)) < 0; ++chosen) {
  }
  if (c->listener < 0) return "no free address " + address + " for port " + std::to_string(port);
  c->client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in from = endpoint(chosen, 0);
  if (from_server_address && c->client >= 0) ::bind(c->client, reinterpret_cast<sockaddr*>(&from), sizeof from);
  sockaddr_in to = endpoint(chosen, port);
  if (c->client < 0 || ::connect(c->client, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0 ||
      (c->server = ::accept4(c->listener, nullptr, nullptr, SOCK_CLOEXEC)) < 0) {
    close_connection(c);
    return "cannot connect to " + address;
  }
  return "";
}

void module_readable(bool readable) {
  if (battle_snp != nullptr) stand_in::set_no_access(battle_snp, battle_snp_size, !readable);
}

}  // namespace

void bnet_reset() {
  bnet_leave();
  for (Connection& c : other_connections) close_connection(&c);
  other_connections.clear();
  chat_dialog = nullptr;  // the stand-in's windows were reset with it
}

std::string bnet_connect(const std::string& address, const std::string& account) {
  if (account.size() >= account_name_size) return "the account name is too long";
  if (battle_snp == nullptr) {
    battle_snp_size = (account_name_offset + account_name_size + 0xFFF) & ~0xFFFu;
    void* block = ::mmap(nullptr, battle_snp_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return "no memory for battle.snp";
    battle_snp = static_cast<u8*>(block);
  }
  bnet_leave();
  // The module loads first, the connection follows, the account name comes with the logon.
  module_readable(true);
  std::memset(battle_snp + account_name_offset, 0, account_name_size);
  stand_in::add_module("battle.snp", battle_snp);
  std::string problem = open_connection(address, bnet_port, true, &game_connection);
  if (!problem.empty()) return problem;
  std::memcpy(battle_snp + account_name_offset, account.data(), account.size());
  return "";
}

void bnet_leave() {
  close_connection(&game_connection);
  stand_in::remove_module("battle.snp");
  module_readable(false);
}

std::string tcp_connect(const std::string& address, u32 port) {
  Connection c;
  std::string problem = open_connection(address, port, false, &c);
  if (!problem.empty()) return problem;
  if (!hold_in_other_process(&c)) {
    close_connection(&c);
    return "cannot start the process that holds the connection";
  }
  other_connections.push_back(c);
  return "";
}

void chat_screen(bool shown) {
  if (chat_dialog != nullptr) stand_in::destroy_window(chat_dialog);
  chat_dialog = nullptr;
  if (!shown) return;
  chat_dialog = stand_in::create_window("SDlgDialog", nullptr);
  for (int child = 1; child <= chat_screen_children; ++child)
    stand_in::create_window(child == chat_list_child ? "ListBox" : "Static", chat_dialog);
}

std::string signal_process(u32 pid, const std::string& name) {
  int number = name == "usr1" ? SIGUSR1 : name == "usr2" ? SIGUSR2 : 0;
  if (number == 0) return "the signal is usr1 or usr2";
  if (pid < 2 || ::kill(static_cast<pid_t>(pid), number) != 0) return "no process " + std::to_string(pid);
  return "";
}

}  // namespace sim
