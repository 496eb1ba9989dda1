// HTTP answers of the upload: what the web host answers to a post of the replay upload, as the
// upload takes it once the transfer is over. The body arrives in pieces into the upload's
// answer buffer (http_reply_append, as both platforms read it), the post's end judges the
// status and the failed steps (form_post_answer), and the upload reads the answer as a number
// (answer_value). The input's first four bytes are the status (two bytes), whether the request
// went through and which steps failed, and the size of the pieces; the rest is the body. The
// answer must be the body's first bytes that fit, terminated, kept only for a 2xx status, and
// its number the one atoi would read, held within 32 bits.
#include <climits>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "online/form_post.h"
#include "online/multipart.h"
#include "online/upload.h"
#include "platform/http.h"

namespace {

char answer[upload_answer_size + 1];

i32 atoi_held(const char* text) {
  long long value = std::strtoll(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<i32>(value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_game_start();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, std::size_t size) {
  if (size < 4) return 0;
  u32 status = static_cast<u32>(data[0] | data[1] << 8) % 1000;
  bool sent = (data[2] & 1) != 0;
  u32 failures = (data[2] >> 1) & 3;
  // Small buffers too: the whole answer, its cutting and its terminator at every size.
  u32 buffer_size = data[2] & 0x80 ? 1 + (data[3] & 15) : upload_answer_size;
  std::size_t piece = 1 + (data[3] >> 4) * 37;
  const char* body = reinterpret_cast<const char*>(data + 4);
  std::size_t body_length = size - 4;

  std::memset(answer, 'x', sizeof answer);
  plat::HttpReply reply;
  reply.body = answer;
  reply.body_size = buffer_size;
  plat::http_reply_clear(&reply);
  FUZZ_CHECK(answer[0] == '\0');
  std::size_t offered = 0;
  for (std::size_t at = 0; at < body_length; at += piece) {
    std::size_t length = body_length - at < piece ? body_length - at : piece;
    offered += length;
    bool more = plat::http_reply_append(&reply, body + at, static_cast<u32>(length));
    FUZZ_CHECK(more == (offered < buffer_size - 1));
    if (!more) break;  // the reading stops once the buffer is full
  }
  std::size_t kept = offered < buffer_size - 1 ? offered : buffer_size - 1;
  FUZZ_CHECK(reply.body_length == kept && answer[kept] == '\0' && answer[buffer_size] == 'x');
  FUZZ_CHECK(std::memcmp(answer, body, kept) == 0);
  if (failures & 1) plat::http_reply_fail(&reply, plat::HttpStep::http_query_info, 12150);
  if (failures & 2) plat::http_reply_fail(&reply, plat::HttpStep::internet_read_file, plat::ERROR_INTERNET_CONNECTION_RESET_);
  reply.status = status;

  bool taken = form_post_answer(sent, reply);
  FUZZ_CHECK(taken == (sent && status >= 200 && status <= 299));
  if (sent && !taken) FUZZ_CHECK(answer[0] == '\0');
  FUZZ_CHECK(answer_value(answer) == atoi_held(answer));
  fuzz_game_settle();
  return 0;
}
