#pragma once
// One post of the replay upload: the multipart body (with a chunk of the replay when a file is
// given), sent to the web host, its failures printed.
#include "online/multipart.h"
#include "online/servers.h"

inline constexpr u32 post_connect_timeout_ms = 3000;
inline constexpr u32 post_send_timeout_ms = 25000;
inline constexpr u32 post_receive_timeout_ms = 25000;
inline constexpr u32 post_total_timeout_ms = 60000;  // the whole post, however its bytes trickle

// Posts the pairs (and the file part with chunk chunk_index of file_path, when given) to the
// object path of the host, with a fresh boundary seeded by the current time in seconds. Every
// failed step prints its line ("HttpSendRequest failed, error = %d (0x%x)" and so on); an
// answer whose status is not 2xx prints "Server answered with status %u" and counts as a
// failed post, as does a chunk that cannot be read. True with the answer's text (cut to
// answer_size - 1 bytes) when the post went through.
bool form_post(const WebHost& host, const char* object_path, const char* file_path, const FormPair* pairs,
               u32 pair_count, u32 chunk_index, char* answer, u32 answer_size);

namespace plat {
struct HttpReply;
}
// The end of a post, once the transfer is over: prints each failed step of the reply, then
// takes the answer when the post went through (sent) with a 2xx status, else prints the status
// and empties the answer. True when the answer (already in reply.body) counts.
bool form_post_answer(bool sent, const plat::HttpReply& reply);
