/*
 * Starts PHP's built-in web server as a child process on a random 127/8 address and a
 * kernel-chosen port, serving the peers folder, and reads back what the page left in its temporary
 * store. The constructor tries up to eight addresses, and start forks and execs PHP with its
 * output sent to php.log. start then polls until the port accepts connections or the child exits.
 * The store's path reaches the page through the VELKOR_PEER_STORE environment variable. plan,
 * has_replay, replay and requests all work on files in that store, and the destructor stops the
 * child with SIGTERM and reaps it.
 */
#include "tests/online/php_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <random>
#include <sstream>
#include <thread>

// start copies this environment into the child, without any VELKOR_PEER_STORE entry it already
// has.
extern char** environ;

namespace {

// A free port on the address: bound by the kernel, then let go for PHP to take.
u16 free_port(const std::string& address) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
  // getsockname reads this size in and writes the real size back.
  socklen_t size = sizeof at;
  // Stays 0 when bind or getsockname fails; the constructor skips an address whose port is 0.
  // Binding with sin_port 0 lets the kernel choose the port.
  u16 port = 0;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size) == 0)
    port = ntohs(at.sin_port);
  ::close(fd);
  return port;
}

// One connect attempt to see whether anything listens yet; start's polling loop calls it every 10
// ms.
bool accepts(const std::string& address, u16 port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(port);
  ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
  ::close(fd);
  return ok;
}

// The value of "key" in a flat JSON object of strings, numbers and nulls; escapes other than
// \" \\ \/ are kept as they are (the tests look at plain texts).
std::string json_value(const std::string& line, const std::string& key) {
  // Matches only when the colon follows the key's closing quote directly, with no space between
  // them.
  std::size_t at = line.find("\"" + key + "\":");
  if (at == std::string::npos) return "";
  // Steps over both quotes and the colon: for "size", at moves 4 + 3 characters, onto the value's
  // first character.
  at += key.size() + 3;
  std::string value;
  if (at < line.size() && line[at] == '"') {
    // An unterminated string gives everything up to the end of the line.
    for (++at; at < line.size() && line[at] != '"'; ++at) {
      // The backslash is dropped and the escaped character kept; for \n both characters stay.
      if (line[at] == '\\' && at + 1 < line.size() && (line[at + 1] == '"' || line[at + 1] == '\\' || line[at + 1] == '/'))
        ++at;
      value += line[at];
    }
    return value;
  }
  while (at < line.size() && line[at] != ',' && line[at] != '}') value += line[at++];
  return value;
}

}  // namespace

// If all eight attempts fail, pid_ stays -1 and running() is false.
PhpPeer::PhpPeer() {
  std::random_device seed;
  std::mt19937 random(seed());
  // A random address of 127/8 for each attempt: tests of other builds and worktrees run beside.
  for (int attempt = 0; attempt < 8 && pid_ <= 0; ++attempt) {
    // The second octet is 1 to 250 and the last 2 to 251, so the address never lies in 127.0.x.x;
    // the lowest possible is 127.1.0.2.
    std::string address = "127." + std::to_string(1 + random() % 250) + "." + std::to_string(random() % 256) + "." +
                          std::to_string(2 + random() % 250);
    u16 port = free_port(address);
    // start sets pid_ only on success, which ends the loop.
    if (port != 0) start(address, port);
  }
}

bool PhpPeer::start(const std::string& address, u16 port) {
  std::string listen = address + ":" + std::to_string(port);
  std::string store = "VELKOR_PEER_STORE=" + store_.path();
  std::string log = store_.file("php.log");
  // -n skips any php.ini; display_errors=stderr sends PHP's errors into php.log through the
  // descriptors set up below.
  std::vector<std::string> args = {VELKOR_PHP, "-n", "-d", "display_errors=stderr", "-d", "log_errors=0",
                                   "-S", listen, "-t", VELKOR_PEERS_DIR};
  std::vector<char*> argv;
  // argv points into the strings of args, which must stay alive until execve.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e)
    if (std::strncmp(*e, "VELKOR_PEER_STORE=", 18) != 0) envp.push_back(*e);
  envp.push_back(store.data());
  envp.push_back(nullptr);

  // O_APPEND keeps the output of every attempt in one log. dup2 gives descriptors 1 and 2 without
  // close-on-exec, so only the original descriptor is closed at exec.
  int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  pid_t pid = ::fork();
  // In the child, _exit(127) follows a failed execve without running the parent's destructors.
  if (pid == 0) {
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out);
  if (pid < 0) return false;

  // 1500 polls of 10 ms each make 15 s.
  for (int wait = 0; wait < 1500; ++wait) {  // up to 15 s on a loaded machine
    int status = 0;
    // PHP exits when it cannot bind, for instance when another process took the port after
    // free_port released it; waitpid has already reaped it.
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;  // it could not listen there
    // The members are set only once a connection succeeds, so running() never reports a server
    // that does not accept.
    if (accepts(address, port)) {
      address_ = address;
      port_ = port;
      pid_ = pid;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  // After the timeout the child is killed and reaped, so no zombie is left.
  return false;
}

PhpPeer::~PhpPeer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

WebHost PhpPeer::web_host() const {
  WebHost host{};
  // snprintf cuts an address longer than name and always ends it with a terminating zero.
  std::snprintf(host.name, sizeof host.name, "%s", address_.c_str());
  host.port = port_;
  return host;
}

// Overwrites the whole plan; the page takes one word for each request that follows.
void PhpPeer::plan(const std::string& words) const { store_.write("plan", words); }

bool PhpPeer::has_replay(u32 game_id) const {
  // Only the file's existence is checked, so an empty replay still counts.
  return ::access(store_.file("replays/" + std::to_string(game_id) + ".rep").c_str(), F_OK) == 0;
}

std::string PhpPeer::replay(u32 game_id) const { return store_.read("replays/" + std::to_string(game_id) + ".rep"); }

std::vector<PhpPeer::Request> PhpPeer::requests() const {
  std::vector<Request> out;
  // Each line of requests.log is one request's record, in the order the page served them.
  std::istringstream lines(store_.read("requests.log"));
  for (std::string line; std::getline(lines, line);) {
    Request r;
    r.action = json_value(line, "action");
    r.gameid = json_value(line, "gameid");
    r.chunkno = json_value(line, "chunkno");
    r.fields = json_value(line, "fields");
    r.filename = json_value(line, "filename");
    r.content_type = json_value(line, "content_type");
    r.user_agent = json_value(line, "user_agent");
    r.behaviour = json_value(line, "behaviour");
    r.answer = json_value(line, "answer");
    std::string size = json_value(line, "size");
    // A size of null or none at all becomes -1; any other text goes to stol, which throws if it
    // does not start with a number.
    r.size = size.empty() || size == "null" ? -1 : std::stol(size);
    // atoi gives 0 when the status is missing.
    r.status = std::atoi(json_value(line, "status").c_str());
    out.push_back(r);
  }
  return out;
}

// php.log holds PHP's standard output and errors from every start attempt of this peer.
std::string PhpPeer::server_log() const { return store_.read("php.log"); }
