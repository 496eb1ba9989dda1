#pragma once
// A peer of tests/peers/ (a Python server written from the wire formats) run as a process of
// its own for one test: it prints "ready ADDRESS" once it listens, then one line per event.
#include <string>
#include <vector>

#include "platform/types.h"

class PeerProcess {
 public:
  // Starts python3 tests/peers/SCRIPT ARGS... and waits (at most 10 s) for its ready line.
  PeerProcess(const std::string& script, const std::vector<std::string>& args);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  bool ready() const { return address_ != 0; }
  // Where it listens (first octet most significant).
  u32 address() const { return address_; }
  // Waits (at most timeout_ms) until a line containing text was printed after the line the
  // previous wait matched; false on time-out.
  bool wait_for(const std::string& text, u32 timeout_ms = 10000);
  // Sends the peer a signal (such as SIGUSR1).
  void signal(int number);
  // The lines printed so far after the ready line (waiting briefly for more to arrive).
  std::vector<std::string> lines(u32 settle_ms = 100);

 private:
  bool read_more(u32 timeout_ms);

  int pid_ = -1;
  int out_ = -1;
  u32 address_ = 0;
  std::string pending_;
  std::vector<std::string> lines_;
  std::size_t checked_ = 0;
};
