#pragma once
// A peer of tests/peers/ (a Python server written from the wire formats) run as a process of
// its own for one test: it prints "ready" or "ready ADDRESS" once it listens, then one line per
// event. Peers that take commands read them from their standard input, one a line, and answer
// each with "ok COMMAND" (or "unknown COMMAND").
#include <set>
#include <string>
#include <vector>

#include "platform/types.h"

class PeerProcess {
 public:
  // Starts python3 tests/peers/SCRIPT ARGS... and waits (at most 20 s) for its ready line.
  PeerProcess(const std::string& script, const std::vector<std::string>& args);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool ready() const { return ready_; }
  // Where it listens when its ready line names it (first octet most significant), else 0.
  u32 address() const { return address_; }
  // Waits (at most timeout_ms) until a line containing text was printed after the line the
  // previous wait matched; false on time-out.
  bool wait_for(const std::string& text, u32 timeout_ms = 10000);
  // Sends the peer a signal (such as SIGUSR1).
  void signal(int number);
  // The lines printed so far after the ready line (waiting briefly for more to arrive).
  std::vector<std::string> lines(u32 settle_ms = 100);

  // Sends a command and waits for its "ok COMMAND"; false on a time-out or an unknown one.
  bool command(const std::string& line);
  // The next line that is not a command's answer, or "" when none came within the time.
  std::string next_event(u32 timeout_ms = 10000);
  // The events that arrive within the time (for checking that nothing more came).
  std::vector<std::string> events_within(u32 ms);

 private:
  bool read_more(u32 timeout_ms);

  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  bool ready_ = false;
  u32 address_ = 0;
  std::string pending_;
  std::vector<std::string> lines_;
  std::size_t checked_ = 0;      // wait_for's place
  std::size_t next_event_ = 0;   // next_event's place
  std::set<std::size_t> answers_;  // lines that answered a command
};

// Hex of the bytes, padded with zeros to `width` bytes (as the peers print payloads).
std::string hex_bytes(const std::string& bytes, std::size_t width = 0);
