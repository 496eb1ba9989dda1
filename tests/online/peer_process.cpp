/*
 * Runs a Python test peer as a child process joined to this one by two pipes. The constructor
 * forks, wires the child's standard input and output to the pipes, starts the interpreter and
 * waits up to 20 seconds for "ready". read_line buffers partial reads in pending_ and returns one
 * line at a time; command writes a line and reads until the peer echoes it, parking every other
 * line in events_, which next_event hands out before reading more. The destructor sends quit,
 * waits up to 10 seconds and then kills the child.
 */
#include "tests/online/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {

u32 elapsed_ms(std::chrono::steady_clock::time_point since) {
  return static_cast<u32>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

}  // namespace

PeerProcess::PeerProcess(const char* script, const std::vector<std::string>& args) {
  int in[2];
  int out[2];
  // O_CLOEXEC keeps these pipes out of other programs; dup2 clears the flag on descriptors 0 and
  // 1, so the peer keeps those two.
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  std::string path = std::string(VELKOR_PEERS_DIR) + "/" + script;
  std::vector<std::string> words{VELKOR_PYTHON, "-B", "-u", path};  // -B: no byte code in the source tree
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_ = ::fork();
  // In the child, _exit ends it without running the parent's destructors when execv fails.
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // The parent has closed the child's ends, so a read returns 0 once the peer exits.
  to_peer_ = in[1];
  from_peer_ = out[0];
  // A failed fork leaves ready_ false; the destructor still closes both descriptors.
  if (pid_ < 0) return;
  std::string line;
  ready_ = read_line(&line, 20000) && line == "ready";
}

PeerProcess::~PeerProcess() {
  if (to_peer_ >= 0) {
    static const char quit[] = "quit\n";
    [[maybe_unused]] ssize_t ignored = ::write(to_peer_, quit, sizeof quit - 1);
    ::close(to_peer_);
  }
  if (pid_ > 0) {
    int status = 0;
    auto start = std::chrono::steady_clock::now();
    // Polls every 10 ms; after 10 seconds the child is killed and then reaped.
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (elapsed_ms(start) > 10000) {
        ::kill(pid_, SIGKILL);  // our own child, by its id
        ::waitpid(pid_, &status, 0);
        break;
      }
      ::usleep(10000);
    }
  }
  if (from_peer_ >= 0) ::close(from_peer_);
}

bool PeerProcess::read_line(std::string* line, u32 timeout_ms) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      *line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return true;
    }
    u32 spent = elapsed_ms(start);
    if (from_peer_ < 0 || spent >= timeout_ms) return false;
    pollfd one{from_peer_, POLLIN, 0};
    // A time-out or interrupted poll loops back to the elapsed check, which ends the wait.
    if (::poll(&one, 1, static_cast<int>(timeout_ms - spent)) <= 0) continue;
    char chunk[512];
    ssize_t got = ::read(from_peer_, chunk, sizeof chunk);
    if (got <= 0) return false;  // the peer ended
    pending_.append(chunk, static_cast<std::size_t>(got));
  }
}

bool PeerProcess::command(const std::string& line) {
  std::string sent = line + "\n";
  if (to_peer_ < 0 || ::write(to_peer_, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size())) return false;
  std::string got;
  while (read_line(&got, 10000)) {
    if (got == "ok " + line) return true;
    if (got.rfind("unknown ", 0) == 0) return false;
    events_.push_back(got);
  }
  return false;
}

std::string PeerProcess::next_event(u32 timeout_ms) {
  if (!events_.empty()) {
    std::string first = events_.front();
    events_.erase(events_.begin());
    return first;
  }
  std::string line;
  return read_line(&line, timeout_ms) ? line : std::string();
}

std::vector<std::string> PeerProcess::events_within(u32 ms) {
  std::vector<std::string> got;
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    u32 spent = elapsed_ms(start);
    // A zero time-out returns only lines already buffered; an empty event line also ends the
    // collection.
    std::string line = next_event(spent >= ms ? 0 : ms - spent);
    if (line.empty()) return got;
    got.push_back(line);
  }
}

std::string hex_bytes(const std::string& bytes, std::size_t width) {
  std::string hex;
  char pair[3];
  // Pads with zero bytes up to width and never cuts: "hi" with width 4 gives 68690000; the
  // unsigned char cast keeps bytes above 0x7F at two digits.
  for (std::size_t i = 0; i < bytes.size() || i < width; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
    hex += pair;
  }
  return hex;
}
