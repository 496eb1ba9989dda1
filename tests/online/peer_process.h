#pragma once
// A test server of tests/peers/ run as a child process on a loopback address: commands go to
// its standard input, its events come back one a line from its standard output.
#include <string>
#include <vector>

#include "platform/types.h"

class PeerProcess {
 public:
  // Starts `python3 tests/peers/SCRIPT ARGS...` and waits for its "ready" line.
  PeerProcess(const char* script, const std::vector<std::string>& args);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool ready() const { return ready_; }
  // Sends the command and waits for its "ok COMMAND"; false on a time-out or an unknown one.
  bool command(const std::string& line);
  // The next event line, or "" when none came within the time.
  std::string next_event(u32 timeout_ms = 10000);
  // The events that arrive within the time (for checking that nothing more came).
  std::vector<std::string> events_within(u32 ms);

 private:
  bool read_line(std::string* line, u32 timeout_ms);

  int pid_ = -1;
  int to_peer_ = -1;
  int from_peer_ = -1;
  bool ready_ = false;
  std::string pending_;
  std::vector<std::string> events_;  // read while waiting for a command's answer
};

// Hex of the bytes, padded with zeros to `width` bytes (as the peers print payloads).
std::string hex_bytes(const std::string& bytes, std::size_t width = 0);
