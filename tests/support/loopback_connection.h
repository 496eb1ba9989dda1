#pragma once
// A real TCP connection on loopback, as the game's Battle.net connection appears in the
// machine's connection table (realm detection reads it there).
#include "platform/types.h"

// A TCP connection of this process to a free address of a loopback block (a.b.c as the
// address of octet 0) on a port, on which it listens itself; closed with the object.
class LoopbackConnection {
 public:
  // local: the connecting end's local address (0: the system's choice).
  LoopbackConnection(u32 block, u16 port, u32 local = 0);
  ~LoopbackConnection();
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;
  bool open() const { return server_ >= 0; }
  u32 address() const { return address_; }
  // The client end's local port in network order (the table's local-port field).
  u32 local_port_field() const;

 private:
  int listener_ = -1, client_ = -1, server_ = -1;
  u32 address_ = 0;
};
