#pragma once
// HTTP form posts as the replay upload makes them: one internet session and one connection per
// post, a multipart/form-data body that the caller has built, the answer's status and body.
// win32/ is WinINet; standin/ is libcurl. Both report a failed step under the name of its WinINet
// call with the system's error code, so the caller prints the same lines everywhere.
#include "platform/types.h"

namespace plat {

// The steps of a post, named after the WinINet calls that take them.
enum class HttpStep : u8 {
  internet_open,       // InternetOpen: the session
  internet_connect,    // InternetConnect: the host and port
  http_open_request,   // HttpOpenRequest: the request and its header
  http_send_request,   // HttpSendRequest: connect, send, wait for the answer's headers
  http_query_info,     // HttpQueryInfo: the answer's headers (not fatal)
  internet_read_file,  // InternetReadFile: the answer's body (ends the reading, not fatal)
};
// "InternetOpen", "InternetConnect", ...
const char* http_step_name(HttpStep step);

// WinINet's error codes. On win32 they come from the system; the stand-in maps libcurl's
// results onto them (see standin/http.cpp).
enum : u32 {
  ERROR_NOT_ENOUGH_MEMORY_ = 8,
  ERROR_INTERNET_TIMEOUT_ = 12002,
  ERROR_INTERNET_INTERNAL_ERROR_ = 12004,
  ERROR_INTERNET_INVALID_URL_ = 12005,
  ERROR_INTERNET_NAME_NOT_RESOLVED_ = 12007,
  ERROR_INTERNET_CANNOT_CONNECT_ = 12029,
  ERROR_INTERNET_CONNECTION_ABORTED_ = 12030,
  ERROR_INTERNET_CONNECTION_RESET_ = 12031,
  ERROR_HTTP_INVALID_SERVER_RESPONSE_ = 12152,
};

struct HttpForm {
  const char* host;         // name or dotted address
  u16 port;
  const char* object_path;  // "/replayChunk.php"
  const char* boundary;     // the body's boundary, named by the Content-Type header
  const void* body;
  u32 body_length;
  u32 connect_timeout_ms;
  u32 send_timeout_ms;
  u32 receive_timeout_ms;
  // The whole post, from connect to the answer's last byte: a host that trickles its answer
  // (every wait short, the post without end) ends here with ERROR_INTERNET_TIMEOUT.
  u32 total_timeout_ms;
};

struct HttpFailure {
  HttpStep step;
  u32 error;
};

// The answer. The body is kept in the caller's buffer as text: at most body_size - 1 bytes,
// always terminated; the reading stops once the buffer is full (a bounded answer).
struct HttpReply {
  char* body = nullptr;
  u32 body_size = 0;
  u32 body_length = 0;
  u32 status = 0;           // the answer's status code, 0 when unknown
  HttpFailure failures[2];  // at most one fatal step, or the two steps that are not fatal
  u32 failure_count = 0;
};

// Posts the form with the user agent "WinInetPost/0.1" and the header "Content-Type:
// multipart/form-data; boundary=" + boundary. True when the request was sent and its answer
// came back (whatever its status); false when one of the first four steps failed, which is then
// the reply's only failure.
bool http_post_form(const HttpForm& form, HttpReply* reply);

// Shared by both implementations.
// The header line "Content-Type: multipart/form-data; boundary=" + boundary, cut to size - 1.
void http_content_type(const char* boundary, char* out, u32 size);
void http_reply_clear(HttpReply* reply);
void http_reply_fail(HttpReply* reply, HttpStep step, u32 error);
// Appends to the body within its buffer; false once the buffer is full.
bool http_reply_append(HttpReply* reply, const void* data, u32 length);

}  // namespace plat
