#pragma once
// The servers the online services talk to: section "Servers" of Velkor.ini, read at start-up;
// a missing key keeps the built-in default (README lists keys and defaults). Ports are fixed.
#include "platform/types.h"

struct WebHost {
  char name[128];  // host name or dotted address
  u16 port;        // 80 unless the value names one
};

struct ServerConfig {
  u32 ladder;           // WGTour ladder server (TCP 5678)
  WebHost ladder_web;   // the ladder's web host (/replayChunk.php)
  u32 rusrv;            // the RusSrv Battle.net server, also the RS server (TCP 5678)
  WebHost rs_web;       // the RS web host
  u32 bnetx;            // the Bnet-X Battle.net server
  char pgt[128];        // the PGT server's host name (TCP 6112)
  char pgt_access_word[32];  // the access word of the PGT handshake
  u32 netcraft;         // the NetCraft server
  u32 useast;           // realm blocks: the first three octets, as the address of octet 0
  u32 uswest;
  u32 europe;
  u32 asia;
};

extern ServerConfig servers;

// The built-in values.
ServerConfig servers_default();
// servers_default, then every valid key of section "Servers" of the file; an invalid value is
// reported ("config file read error: KEY") and keeps the default.
void servers_load(const char* path);
// "host" or "host:port" (port 1-65535); false when the text is no such value.
bool web_host_parse(const char* text, WebHost* host);
