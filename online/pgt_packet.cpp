/*
 * Encodes and decodes the fixed PGT packet, splitting each payload byte by the mask into its set
 * and clear bits and merging them back.
 */
#include "online/pgt_packet.h"

#include <cstring>

#include "core/text.h"

PgtPacket pgt_packet_make(u8 type, const void* payload, u32 length, const u8 mask[pgt_payload_size]) {
  PgtPacket packet{};
  packet.length = static_cast<u8>(pgt_packet_size);
  packet.type = type;
  if (length > pgt_payload_size) length = pgt_payload_size;
  if (length > 0) std::memcpy(packet.selected, payload, length);
  std::memcpy(packet.mask, mask, pgt_payload_size);
  for (u32 i = 0; i < pgt_payload_size; ++i) {
    // rest must be taken before selected is masked in place, since both read the original payload
    // byte.
    packet.rest[i] = static_cast<u8>(packet.selected[i] & ~mask[i]);
    packet.selected[i] = static_cast<u8>(packet.selected[i] & mask[i]);
  }
  return packet;
}

void pgt_packet_decode(const PgtPacket& packet, u8 payload[pgt_payload_size]) {
  for (u32 i = 0; i < pgt_payload_size; ++i)
    payload[i] = static_cast<u8>((packet.selected[i] & packet.mask[i]) | (packet.rest[i] & ~packet.mask[i]));
}

bool pgt_server_message(const PgtPacket& packet, char* text, u32 size) {
  if (packet.type != PGT_SERVER_MESSAGE) return false;
  // The extra zeroed byte keeps a 20-byte payload that has no NUL terminated for copy_text.
  char payload[pgt_payload_size + 1] = {};
  pgt_packet_decode(packet, reinterpret_cast<u8*>(payload));
  copy_text(text, size, payload);
  return true;
}
