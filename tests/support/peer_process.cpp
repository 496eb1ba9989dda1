#include "tests/support/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/net.h"

extern char** environ;

namespace {

u32 now_ms() {
  using namespace std::chrono;
  return static_cast<u32>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

PeerProcess::PeerProcess(const std::string& script, const std::vector<std::string>& args) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return;
  std::vector<std::string> words = {VELKOR_PYTHON, std::string(VELKOR_SOURCE_DIR) + "/tests/peers/" + script};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, VELKOR_PYTHON, &actions, nullptr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  out_ = pipe_fds[0];
  if (pid_ < 0) return;
  if (wait_for("ready ", 10000)) {
    const std::string& line = lines_[checked_ - 1];
    u32 address = 0;
    if (plat::parse_ipv4(line.substr(line.find(' ') + 1).c_str(), &address)) address_ = address;
  }
  lines_.clear();
  checked_ = 0;
}

PeerProcess::~PeerProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (out_ >= 0) ::close(out_);
}

void PeerProcess::signal(int number) {
  if (pid_ > 0) ::kill(pid_, number);
}

bool PeerProcess::read_more(u32 timeout_ms) {
  pollfd one{out_, POLLIN, 0};
  if (out_ < 0 || ::poll(&one, 1, static_cast<int>(timeout_ms)) <= 0) return false;
  char buffer[4096];
  ssize_t n = ::read(out_, buffer, sizeof buffer);
  if (n <= 0) return false;
  pending_.append(buffer, static_cast<std::size_t>(n));
  for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    lines_.push_back(pending_.substr(0, end));
    pending_.erase(0, end + 1);
  }
  return true;
}

bool PeerProcess::wait_for(const std::string& text, u32 timeout_ms) {
  u32 start = now_ms();
  for (;;) {
    for (; checked_ < lines_.size(); ++checked_) {
      if (lines_[checked_].find(text) != std::string::npos) {
        ++checked_;
        return true;
      }
    }
    u32 spent = now_ms() - start;
    if (spent >= timeout_ms) return false;
    read_more(timeout_ms - spent);
  }
}

std::vector<std::string> PeerProcess::lines(u32 settle_ms) {
  while (read_more(settle_ms)) {
  }
  return lines_;
}
