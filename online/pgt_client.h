#pragma once
// The PGT presence client of the Bnet-X realm (launcher thread only): a handshake with the
// version and the access word, the account name once, then a check packet every pass.
#include "online/pgt_packet.h"
#include "platform/net.h"
#include "platform/types.h"

inline constexpr u16 pgt_port = 6112;

extern u8 pgt_connected;  // the handshake completed
extern u8 pgt_given_up;   // a check packet failed: no more attempts until Battle.net is left
extern u8 pgt_nick_sent;  // the name was announced on this connection
// The connection; invalid when there is none.
extern plat::Socket pgt_socket;
// The last receive error or the text of the last server message.
extern char pgt_message[64];

// One pass: connect and announce the name when needed, then the check packet.
void pgt_step();
// Closes the connection and clears the connected and name-sent flags (not the given-up flag).
void pgt_close();
// The game left Battle.net: the connection closes and the next visit may try again.
void pgt_battle_net_left();

// The connection and handshake: 0 on success, -1 on failure (printed; no connection left).
int pgt_connect();
// One packet of the type with the payload (at most 20 bytes) under a new mask: 0 or -1.
int pgt_send(u8 type, const void* payload, u32 length);
// One whole packet: 0 for an ordinary packet, -2 for a server message (its text in
// pgt_message), -1 on failure ("Cant recv packet" in pgt_message).
int pgt_recv(PgtPacket* packet);
