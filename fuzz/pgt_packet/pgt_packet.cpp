// PGT packets: what the PGT server sends, cut into its fixed 63-byte packets as the presence
// client receives them (a short rest is a failed receive and is dropped; the first eight
// packets count, more than a handshake reads, so that runs stay short): each is told apart as
// an ordinary packet or a server message, whose text is decoded from the masked payload into
// the client's message buffer (and into a small one, cut) and printed as the client prints it.
// The text must be the payload up to its first NUL, at most 20 characters, terminated; and the
// client's own encoding must give back any payload under any mask.
#include <cstring>

#include "core/print.h"
#include "fuzz/fuzz_support.h"
#include "online/pgt_packet.h"

namespace {

void check_packet(const u8* bytes) {
  PgtPacket packet;
  std::memcpy(&packet, bytes, sizeof packet);

  u8 payload[pgt_payload_size];
  pgt_packet_decode(packet, payload);
  char message[64];
  std::memset(message, 'x', sizeof message);
  bool is_message = pgt_server_message(packet, message, sizeof message);
  FUZZ_CHECK(is_message == (packet.type == PGT_SERVER_MESSAGE));
  if (is_message) {
    std::size_t length = strnlen(message, sizeof message);
    FUZZ_CHECK(length <= pgt_payload_size);
    FUZZ_CHECK(std::memcmp(message, payload, length) == 0);
    FUZZ_CHECK(length == pgt_payload_size || payload[length] == 0);
    char cut[6];
    std::memset(cut, 'x', sizeof cut);
    pgt_server_message(packet, cut, 5);
    FUZZ_CHECK(cut[5] == 'x' && strnlen(cut, 5) < 5 && std::strncmp(cut, message, strnlen(cut, 5)) == 0);
    chat_print(PRINT_INFO, "[PGT] %s", message);
  } else {
    FUZZ_CHECK(std::memcmp(message, "xxxx", 4) == 0);  // untouched
  }

  // The client's encoding of this payload (its selected half) under this packet's mask.
  PgtPacket made = pgt_packet_make(packet.type, packet.selected, pgt_payload_size, packet.mask);
  FUZZ_CHECK(made.length == pgt_packet_size && made.zero == 0 && made.type == packet.type);
  u8 back[pgt_payload_size];
  pgt_packet_decode(made, back);
  FUZZ_CHECK(std::memcmp(back, packet.selected, pgt_payload_size) == 0);
  for (u32 i = 0; i < pgt_payload_size; ++i) FUZZ_CHECK((made.selected[i] & made.rest[i]) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_game_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  constexpr std::size_t packets_max = 8;
  for (std::size_t at = 0; size - at >= pgt_packet_size && at < packets_max * pgt_packet_size; at += pgt_packet_size)
    check_packet(data + at);
  fuzz_game_settle();
  return 0;
}
