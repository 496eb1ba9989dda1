// The answer record of a form post, the same on every platform.
#include <cstdio>
#include <cstring>

#include "platform/http.h"

namespace plat {

// Values outside the six listed steps fall through the switch and are named as the send step.
const char* http_step_name(HttpStep step) {
  switch (step) {
    case HttpStep::internet_open: return "InternetOpen";
    case HttpStep::internet_connect: return "InternetConnect";
    case HttpStep::http_open_request: return "HttpOpenRequest";
    case HttpStep::http_send_request: return "HttpSendRequest";
    case HttpStep::http_query_info: return "HttpQueryInfo";
    case HttpStep::internet_read_file: return "InternetReadFile";
  }
  return "HttpSendRequest";
}

void http_content_type(const char* boundary, char* out, u32 size) {
  std::snprintf(out, size, "Content-Type: multipart/form-data; boundary=%s", boundary);
}

void http_reply_clear(HttpReply* reply) {
  reply->body_length = 0;
  // The buffer may be absent; when present it becomes an empty string, so a reply read before any
  // append is still terminated.
  if (reply->body != nullptr && reply->body_size > 0) reply->body[0] = '\0';
  reply->status = 0;
  reply->failure_count = 0;
}

void http_reply_fail(HttpReply* reply, HttpStep step, u32 error) {
  // Only two failures fit; any later ones are dropped, so the record keeps the first two steps
  // that failed.
  if (reply->failure_count < sizeof reply->failures / sizeof reply->failures[0])
    reply->failures[reply->failure_count++] = {step, error};
}

bool http_reply_append(HttpReply* reply, const void* data, u32 length) {
  if (reply->body == nullptr || reply->body_size == 0) return false;
  // One byte is kept for the terminator. Example: body_size 8 and body_length 5 leave room 2, so
  // appending 3 bytes copies 2 and body_length becomes 7.
  u32 room = reply->body_size - 1 - reply->body_length;
  u32 taken = length < room ? length : room;
  std::memcpy(reply->body + reply->body_length, data, taken);
  reply->body_length += taken;
  reply->body[reply->body_length] = '\0';
  // False when anything was cut or the buffer is now full, even when the chunk fit exactly (size
  // 8: reaching length 7 returns false), so the reader can stop.
  return taken == length && reply->body_length < reply->body_size - 1;
}

}  // namespace plat
