#pragma once
// The PGT presence client of the Bnet-X realm (launcher thread only).
#include "platform/types.h"

extern u8 pgt_connected;  // the handshake completed
extern u8 pgt_given_up;   // a check packet failed: no more attempts until Battle.net is left

// One pass: connect and announce the name when needed, then the check packet.
void pgt_step();
// Closes the connection and clears the connected and name-sent flags.
void pgt_close();
