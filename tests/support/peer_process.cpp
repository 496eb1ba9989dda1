/*
 * Spawns the interpreter on a peer script with its standard input and output on pipes, and splits
 * the output into lines as the waits need them. Three cursors walk the same line list
 * independently: wait_for's place, next_event's place, and the set of lines that command took as
 * answers, which next_event skips. The constructor's ready wait uses the first cursor and then
 * clears the list, so later calls see only what follows the ready line.
 */
#include "tests/support/peer_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/net.h"
#include "platform/platform.h"

extern char** environ;

PeerProcess::PeerProcess(const std::string& script, const std::vector<std::string>& args) {
  int in[2], out[2];
  // Both pipes are close-on-exec; the dup2 actions give the child its own copies on descriptors 0
  // and 1 without that flag, so the child keeps no other pipe end.
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  // -B: no byte code in the source tree; -u: each line as soon as it is printed.
  std::vector<std::string> words = {VELKOR_PYTHON, "-B", "-u", std::string(VELKOR_SOURCE_DIR) + "/tests/peers/" + script};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, VELKOR_PYTHON, &actions, nullptr, argv.data(), environ) == 0) pid_ = pid;
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  in_ = in[1];
  out_ = out[0];
  if (pid_ < 0) return;
  // Any line containing "ready" matches, and it sits just before checked_ because wait_for steps
  // past it. With no space the line must be exactly "ready"; otherwise the text after the first
  // space must parse as an address.
  if (wait_for("ready", 20000)) {
    const std::string& line = lines_[checked_ - 1];
    std::size_t space = line.find(' ');
    u32 address = 0;
    if (space == std::string::npos) {
      ready_ = line == "ready";
    } else if (plat::parse_ipv4(line.substr(space + 1).c_str(), &address)) {
      ready_ = true;
      address_ = address;
    }
  }
  lines_.clear();
  checked_ = 0;
}

PeerProcess::~PeerProcess() {
  if (in_ >= 0) ::close(in_);
  // Closing in_ first gives a peer that reads its input end of file; then SIGTERM, and waitpid
  // reaps the child.
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);  // our own child, by its id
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
  // False on time-out, poll error, end of file or read error; an unfinished last line waits in
  // pending_ for its newline.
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
  u32 start = plat::tick_count();
  for (;;) {
    for (; checked_ < lines_.size(); ++checked_) {
      if (lines_[checked_].find(text) != std::string::npos) {
        ++checked_;
        return true;
      }
    }
    u32 spent = plat::tick_count() - start;
    if (spent >= timeout_ms) return false;
    // The result is not checked, so once the peer has ended, the loop keeps polling until the time
    // is spent.
    read_more(timeout_ms - spent);
  }
}

std::vector<std::string> PeerProcess::lines(u32 settle_ms) {
  // Stops only when no output arrives within settle_ms, so it returns at least settle_ms after the
  // last line.
  while (read_more(settle_ms)) {
  }
  return lines_;
}

bool PeerProcess::command(const std::string& line) {
  std::string sent = line + "\n";
  if (in_ < 0 || ::write(in_, sent.data(), sent.size()) != static_cast<ssize_t>(sent.size())) return false;
  // Answers are looked for only among lines that arrive after the write; answer lines stay in
  // lines_ for wait_for and lines(), but are marked so next_event skips them.
  std::size_t seen = lines_.size();
  u32 start = plat::tick_count();
  for (;;) {
    for (; seen < lines_.size(); ++seen) {
      // An exact match: the command "stop" is answered only by "ok stop" or "unknown stop".
      if (lines_[seen] == "ok " + line) {
        answers_.insert(seen);
        return true;
      }
      if (lines_[seen] == "unknown " + line) {
        answers_.insert(seen);
        return false;
      }
    }
    u32 spent = plat::tick_count() - start;
    // A fixed 10 s limit that the caller cannot change.
    if (spent >= 10000) return false;
    read_more(10000 - spent);
  }
}

std::string PeerProcess::next_event(u32 timeout_ms) {
  u32 start = plat::tick_count();
  for (;;) {
    for (; next_event_ < lines_.size(); ++next_event_)
      if (answers_.count(next_event_) == 0) return lines_[next_event_++];
    u32 spent = plat::tick_count() - start;
    if (spent >= timeout_ms || !read_more(timeout_ms - spent)) return std::string();  // time-out, or the peer ended
  }
}

std::vector<std::string> PeerProcess::events_within(u32 ms) {
  std::vector<std::string> got;
  u32 start = plat::tick_count();
  for (;;) {
    u32 spent = plat::tick_count() - start;
    // Each pass gets only the time that is left; with 0 left, next_event still returns lines
    // already read before giving "".
    std::string line = next_event(spent >= ms ? 0 : ms - spent);
    if (line.empty()) return got;
    got.push_back(line);
  }
}

std::string hex_bytes(const std::string& bytes, std::size_t width) {
  std::string hex;
  char pair[3];
  // Runs to the longer of the data and the width: "ab" with width 4 gives 61620000; a width
  // shorter than the data cuts nothing.
  for (std::size_t i = 0; i < bytes.size() || i < width; ++i) {
    // The cast to unsigned char keeps bytes above 0x7F from sign-extending, so 0xFF prints as ff.
    std::snprintf(pair, sizeof pair, "%02x", i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
    hex += pair;
  }
  return hex;
}
