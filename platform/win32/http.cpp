// Form posts over WinINet: the calls as they are, each failure with GetLastError.
#include <windows.h>
#include <wininet.h>

#include "platform/http.h"

namespace plat {

namespace {

void set_timeout(HINTERNET session, DWORD option, u32 ms) {
  DWORD value = ms;
  InternetSetOptionA(session, option, &value, sizeof value);
}

// The raw headers are asked for as WinINet users do (growing the buffer while it is too
// small); only the status code is used.
void query_headers(HINTERNET request, HttpReply* reply) {
  DWORD size = 256;
  void* buffer = HeapAlloc(GetProcessHeap(), 0, size);
  for (;;) {
    if (buffer == nullptr) {
      http_reply_fail(reply, HttpStep::http_query_info, ERROR_NOT_ENOUGH_MEMORY);
      break;
    }
    DWORD length = size;
    if (HttpQueryInfoA(request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer, &length, nullptr)) break;
    DWORD error = GetLastError();
    if (error != ERROR_INSUFFICIENT_BUFFER) {
      http_reply_fail(reply, HttpStep::http_query_info, error);
      break;
    }
    HeapFree(GetProcessHeap(), 0, buffer);
    size = length + 1;
    buffer = HeapAlloc(GetProcessHeap(), 0, size);
  }
  if (buffer != nullptr) HeapFree(GetProcessHeap(), 0, buffer);

  DWORD status = 0;
  DWORD length = sizeof status;
  if (HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &length, nullptr))
    reply->status = status;
}

// Reads until the end of the answer or the post's deadline: each wait is no longer than the
// receive time-out, but a host that trickles its answer would keep the reading for ever. A read
// asks only for what has come (InternetQueryDataAvailable): a synchronous InternetReadFile
// waits until it has filled its buffer, past the deadline.
void read_body(HINTERNET request, DWORD started, u32 total_timeout_ms, HttpReply* reply) {
  char piece[1024];
  for (;;) {
    if (GetTickCount() - started >= total_timeout_ms) {
      http_reply_fail(reply, HttpStep::internet_read_file, ERROR_INTERNET_TIMEOUT);
      return;
    }
    DWORD available = 0;
    if (!InternetQueryDataAvailable(request, &available, 0, 0)) {
      http_reply_fail(reply, HttpStep::internet_read_file, GetLastError());
      return;
    }
    if (available == 0) return;  // the end of the answer
    DWORD got = 0;
    if (!InternetReadFile(request, piece, available < sizeof piece ? available : sizeof piece, &got)) {
      http_reply_fail(reply, HttpStep::internet_read_file, GetLastError());
      return;
    }
    if (got == 0) return;
    if (!http_reply_append(reply, piece, got)) return;  // the buffer is full: the answer is kept
  }
}

}  // namespace

bool http_post_form(const HttpForm& form, HttpReply* reply) {
  http_reply_clear(reply);
  DWORD started = GetTickCount();
  HINTERNET session = InternetOpenA("WinInetPost/0.1", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  if (session == nullptr) {
    http_reply_fail(reply, HttpStep::internet_open, GetLastError());
    return false;
  }
  set_timeout(session, INTERNET_OPTION_CONNECT_TIMEOUT, form.connect_timeout_ms);
  set_timeout(session, INTERNET_OPTION_SEND_TIMEOUT, form.send_timeout_ms);
  set_timeout(session, INTERNET_OPTION_RECEIVE_TIMEOUT, form.receive_timeout_ms);

  HINTERNET connection =
      InternetConnectA(session, form.host, form.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (connection == nullptr) {
    DWORD error = GetLastError();
    InternetCloseHandle(session);
    http_reply_fail(reply, HttpStep::internet_connect, error);
    return false;
  }

  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT |
                      INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP |
                      INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS | INTERNET_FLAG_NO_UI;
  HINTERNET request = HttpOpenRequestA(connection, "POST", form.object_path, nullptr, nullptr, nullptr, flags, 0);
  if (request == nullptr) {
    DWORD error = GetLastError();
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
    http_reply_fail(reply, HttpStep::http_open_request, error);
    return false;
  }

  char content_type[160];
  http_content_type(form.boundary, content_type, sizeof content_type);
  HttpAddRequestHeadersA(request, content_type, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD);

  if (!HttpSendRequestA(request, nullptr, 0, const_cast<void*>(form.body), form.body_length)) {
    DWORD error = GetLastError();
    InternetCloseHandle(request);
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
    http_reply_fail(reply, HttpStep::http_send_request, error);
    return false;
  }
  query_headers(request, reply);
  read_body(request, started, form.total_timeout_ms, reply);
  InternetCloseHandle(request);
  InternetCloseHandle(connection);
  InternetCloseHandle(session);
  return true;
}

}  // namespace plat
