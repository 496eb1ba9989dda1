// Form posts of the stand-in over libcurl: the same request as WinINet makes (user agent,
// Content-Type header, no redirects, no cookies, no authentication, the body as it is) and its
// failures under the WinINet step and error code that Windows would report:
//
//   curl_easy_init fails                       InternetOpen     ERROR_NOT_ENOUGH_MEMORY (8)
//   the host does not form a URL               InternetConnect  ERROR_INTERNET_INVALID_URL (12005)
//   an option or the header cannot be set      HttpOpenRequest  ERROR_NOT_ENOUGH_MEMORY (8)
//   before the answer's headers came back:     HttpSendRequest
//     the name does not resolve                  ERROR_INTERNET_NAME_NOT_RESOLVED (12007)
//     nobody accepts the connection              ERROR_INTERNET_CANNOT_CONNECT (12029)
//     a time-out                                 ERROR_INTERNET_TIMEOUT (12002)
//     the connection breaks while sending        ERROR_INTERNET_CONNECTION_ABORTED (12030)
//     the connection breaks while receiving      ERROR_INTERNET_CONNECTION_RESET (12031)
//     an empty or malformed answer               ERROR_HTTP_INVALID_SERVER_RESPONSE (12152)
//     anything else                              ERROR_INTERNET_INTERNAL_ERROR (12004)
//   after the headers, while reading the body: InternetReadFile with the same codes
//
// WinINet's send and receive time-outs limit each wait for the network: here the transfer ends
// when no byte has moved for the send time-out (while the body goes out) or the receive time-out
// (while the answer is awaited or read), watched by libcurl's progress call at least once a second.
// The whole post ends at the form's total time-out (libcurl's own), whatever moves.
#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <time.h>

#include <cstdio>
#include <cstring>

#include "platform/http.h"
#include "platform/standin/stand_in.h"

namespace {

u64 now_ms() {
  struct timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<u64>(ts.tv_sec) * 1000u + static_cast<u64>(ts.tv_nsec) / 1000000u;
}

struct Transfer {
  plat::HttpReply* reply;
  u32 send_timeout_ms;
  u32 receive_timeout_ms;
  bool headers_done = false;  // the final answer's headers came back
  bool body_full = false;     // the reading stopped at the end of the buffer
  bool timed_out = false;
  u64 last_move_ms = now_ms();
  curl_off_t sent = 0, received = 0;
};

int on_progress(void* user, curl_off_t, curl_off_t received, curl_off_t to_send, curl_off_t sent) {
  auto* transfer = static_cast<Transfer*>(user);
  u64 now = now_ms();
  if (sent != transfer->sent || received != transfer->received) {
    transfer->sent = sent;
    transfer->received = received;
    transfer->last_move_ms = now;
    return 0;
  }
  u32 limit = sent < to_send ? transfer->send_timeout_ms : transfer->receive_timeout_ms;
  if (now - transfer->last_move_ms < limit) return 0;
  transfer->timed_out = true;
  return 1;  // ends the transfer
}

void global_init() {
  // Once per process, before any thread uses libcurl (the initialisation of a local static is
  // itself thread-safe).
  static const bool done = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  (void)done;
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t length = size * count;
  if (length == 2 && data[0] == '\r' && data[1] == '\n') {
    // The end of a header block (an interim 1xx answer is told apart by its status later).
    transfer->headers_done = true;
  }
  return length;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  std::size_t length = size * count;
  transfer->headers_done = true;
  if (!plat::http_reply_append(transfer->reply, data, static_cast<u32>(length))) {
    transfer->body_full = true;
    return 0;  // stops the transfer: the text kept is the answer
  }
  return length;
}

u32 wininet_code(CURLcode code) {
  switch (code) {
    case CURLE_OUT_OF_MEMORY: return plat::ERROR_NOT_ENOUGH_MEMORY_;
    case CURLE_URL_MALFORMAT: return plat::ERROR_INTERNET_INVALID_URL_;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return plat::ERROR_INTERNET_NAME_NOT_RESOLVED_;
    case CURLE_COULDNT_CONNECT: return plat::ERROR_INTERNET_CANNOT_CONNECT_;
    case CURLE_OPERATION_TIMEDOUT: return plat::ERROR_INTERNET_TIMEOUT_;
    case CURLE_SEND_ERROR: return plat::ERROR_INTERNET_CONNECTION_ABORTED_;
    case CURLE_RECV_ERROR: return plat::ERROR_INTERNET_CONNECTION_RESET_;
    case CURLE_PARTIAL_FILE: return plat::ERROR_INTERNET_CONNECTION_ABORTED_;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_UNSUPPORTED_PROTOCOL: return plat::ERROR_HTTP_INVALID_SERVER_RESPONSE_;
    default: return plat::ERROR_INTERNET_INTERNAL_ERROR_;
  }
}

bool host_fits_url(const char* host) {
  if (host == nullptr || host[0] == '\0') return false;
  for (const char* p = host; *p != '\0'; ++p)
    if (*p <= ' ' || *p == '/' || *p == '?' || *p == '#' || *p == '@' || *p == ':' || *p == '\\') return false;
  return true;
}

// Curl's socket for a connect: none for an address off this machine.
curl_socket_t open_socket(void*, curlsocktype, curl_sockaddr* address) {
  if (address->family == AF_INET) {
    const auto* to = reinterpret_cast<const sockaddr_in*>(&address->addr);
    if (stand_in::refuse_off_machine(ntohl(to->sin_addr.s_addr), ntohs(to->sin_port))) return CURL_SOCKET_BAD;
  } else if (address->family == AF_INET6) {
    const auto* to = reinterpret_cast<const sockaddr_in6*>(&address->addr);
    if (!IN6_IS_ADDR_LOOPBACK(&to->sin6_addr)) return CURL_SOCKET_BAD;
  }
  return ::socket(address->family, address->socktype, address->protocol);
}

}  // namespace

namespace plat {

bool http_post_form(const HttpForm& form, HttpReply* reply) {
  http_reply_clear(reply);
  global_init();
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    http_reply_fail(reply, HttpStep::internet_open, ERROR_NOT_ENOUGH_MEMORY_);
    return false;
  }

  char url[512];
  int written = std::snprintf(url, sizeof url, "http://%s:%u%s", form.host != nullptr ? form.host : "",
                              static_cast<unsigned>(form.port), form.object_path);
  if (!host_fits_url(form.host) || written < 0 || static_cast<unsigned>(written) >= sizeof url) {
    curl_easy_cleanup(curl);
    http_reply_fail(reply, HttpStep::internet_connect, ERROR_INTERNET_INVALID_URL_);
    return false;
  }

  char content_type[160];
  http_content_type(form.boundary, content_type, sizeof content_type);
  curl_slist* headers = curl_slist_append(nullptr, content_type);
  // WinINet sends neither an Accept header without accept types nor "Expect: 100-continue".
  if (headers != nullptr) headers = curl_slist_append(headers, "Accept:");
  if (headers != nullptr) headers = curl_slist_append(headers, "Expect:");

  Transfer transfer{reply, form.send_timeout_ms, form.receive_timeout_ms};
  bool set = headers != nullptr;
  set = set && curl_easy_setopt(curl, CURLOPT_URL, url) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_USERAGENT, "WinInetPost/0.1") == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_POST, 1L) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.body_length)) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.body) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(form.connect_timeout_ms)) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(form.total_timeout_ms)) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  set = set && curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, open_socket) == CURLE_OK;
  if (!set) {
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    http_reply_fail(reply, HttpStep::http_open_request, ERROR_NOT_ENOUGH_MEMORY_);
    return false;
  }

  CURLcode result = curl_easy_perform(curl);
  if (result == CURLE_ABORTED_BY_CALLBACK && transfer.timed_out) result = CURLE_OPERATION_TIMEDOUT;
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);

  bool answered = transfer.headers_done && status >= 200;
  if (result != CURLE_OK && !(result == CURLE_WRITE_ERROR && transfer.body_full)) {
    if (!answered) {
      http_reply_clear(reply);
      http_reply_fail(reply, HttpStep::http_send_request, wininet_code(result));
      return false;
    }
    http_reply_fail(reply, HttpStep::internet_read_file, wininet_code(result));
  }
  if (!answered) {
    // A transfer that ended without an answer of its own.
    http_reply_clear(reply);
    http_reply_fail(reply, HttpStep::http_send_request, ERROR_HTTP_INVALID_SERVER_RESPONSE_);
    return false;
  }
  reply->status = static_cast<u32>(status);
  return true;
}

}  // namespace plat
