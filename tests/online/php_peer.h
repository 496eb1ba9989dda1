#pragma once
// The web host's replay page (tests/peers/replayChunk.php) under PHP's built-in server, on a
// loopback address and port of its own, with its store in a temporary folder.
#include <string>
#include <sys/types.h>
#include <vector>

#include "online/servers.h"
#include "tests/support/temp_dir.h"

class PhpPeer {
 public:
  PhpPeer();  // started and accepting connections, or running() is false
  ~PhpPeer();
  PhpPeer(const PhpPeer&) = delete;
  PhpPeer& operator=(const PhpPeer&) = delete;

  bool running() const { return pid_ > 0; }
  WebHost web_host() const;  // the host as a ladder_web / rs_web value
  // The misbehaviour plan: one word for each of the next requests (see the page).
  void plan(const std::string& words) const;
  bool has_replay(u32 game_id) const;
  std::string replay(u32 game_id) const;  // the bytes the page joined
  // One record a request, in order.
  struct Request {
    std::string action, gameid, chunkno, fields, filename, content_type, user_agent, behaviour, answer;
    long size = -1;  // of the file part, -1 without one
    int status = 0;
  };
  std::vector<Request> requests() const;
  std::string server_log() const;

 private:
  bool start(const std::string& address, u16 port);
  TempDir store_;
  std::string address_;
  u16 port_ = 0;
  pid_t pid_ = -1;
};
