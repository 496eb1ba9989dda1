#pragma once
// The RS presence client of the RusSrv server: a nick packet every pass of the launcher thread.
#include "platform/net.h"
#include "platform/types.h"

inline constexpr u16 rs_port = 5678;
inline constexpr u32 rs_nick_packet_size = 40;

// The nick packet; on the wire the integers are 32-bit little-endian (rs_nick_packet_bytes).
struct RsNickPacket {
  char nick[32];  // the account name, NUL-terminated, the rest zero
  u32 timestamp;  // seconds since 1970-01-01 (UTC)
  u32 check;      // timestamp minus the sum of the nick's characters taken as signed bytes
};

// The packet for the name (cut to 31 characters) at the time.
RsNickPacket rs_nick_packet(const char* name, u32 timestamp);
void rs_nick_packet_bytes(const RsNickPacket& packet, u8 out[rs_nick_packet_size]);

// The connection to the RS server; invalid when there is none. Launcher thread only.
extern plat::Socket rs_socket;

// One pass with the Battle.net account name (launcher thread only): connects when needed and
// sends the nick packet; any failure is printed and leaves no connection for the next pass.
void rs_step(const char* account_name);
