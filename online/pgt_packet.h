#pragma once
// The fixed 63-byte packet of the PGT server: a 20-byte payload whose bits are spread over two
// halves by a 20-byte mask that is new in every packet.
#include "platform/types.h"

inline constexpr u32 pgt_packet_size = 63;
inline constexpr u32 pgt_payload_size = 20;

// Packet types.
enum : u8 {
  PGT_VERSION = 0,           // client: the version text; server: the acknowledgement
  PGT_NAME = 1,              // client: the Battle.net account name
  PGT_ACCESS_WORD = 2,       // client: the access word with its terminator
  PGT_CHECK = 5,             // client: "Im here", each pass
  PGT_SERVER_MESSAGE = 125,  // server: a NUL-terminated text ('}')
};

struct PgtPacket {
  u8 length;                      // 63 ('?')
  u8 zero;
  u8 type;
  u8 selected[pgt_payload_size];  // the payload bits that are set in the mask
  u8 mask[pgt_payload_size];
  u8 rest[pgt_payload_size];      // the payload bits that are clear in the mask
};
static_assert(sizeof(PgtPacket) == pgt_packet_size);

// A packet of the type with the payload (cut to 20 bytes, zero-padded) encoded with the mask.
PgtPacket pgt_packet_make(u8 type, const void* payload, u32 length, const u8 mask[pgt_payload_size]);
// The payload back: each bit from `selected` where the mask bit is set, else from `rest`.
void pgt_packet_decode(const PgtPacket& packet, u8 payload[pgt_payload_size]);

// A received packet: false for an ordinary one; for a server message true, with its text (the
// payload up to its first NUL: at most 20 characters, since a packet carries no more; a payload
// without a NUL is taken whole) cut to size - 1 characters.
bool pgt_server_message(const PgtPacket& packet, char* text, u32 size);
