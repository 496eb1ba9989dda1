// Form posts over WinINet: each failure with GetLastError. The session is asynchronous, so that
// no call holds the thread past the post's limit: a call that returns ERROR_IO_PENDING is
// waited for with what is left of the limit, and one that outlasts it is cancelled by closing
// its handle, the documented way to end a pending request. Per-wait time-outs alone leave a host
// that trickles its headers or body a byte at a time holding the uploading thread for ever.
#include <windows.h>
#include <wininet.h>

#include "platform/http.h"

namespace plat {

namespace {

// What WinINet's worker threads tell the posting thread. It lives on the heap: it must outlive
// every callback for the request, and a request whose closing is never confirmed keeps it.
struct Transfer {
  HANDLE completed;      // INTERNET_STATUS_REQUEST_COMPLETE for the pending call (auto-reset)
  HANDLE closed;         // INTERNET_STATUS_HANDLE_CLOSING for the request (manual-reset)
  DWORD result;          // the completed call's INTERNET_ASYNC_RESULT
  DWORD error;
  // What a pending call writes when it completes, so here rather than on a stack it may outlive.
  char piece[1024];
  DWORD got;
  DWORD available;
  void* body;  // the form's own copy (after the record), which a pending send reads from
};

void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, LPVOID information, DWORD) {
  auto* transfer = reinterpret_cast<Transfer*>(context);
  if (transfer == nullptr) return;
  if (status == INTERNET_STATUS_REQUEST_COMPLETE) {
    const auto* async = static_cast<const INTERNET_ASYNC_RESULT*>(information);
    transfer->result = static_cast<DWORD>(async->dwResult);
    transfer->error = async->dwError;
    SetEvent(transfer->completed);
  } else if (status == INTERNET_STATUS_HANDLE_CLOSING) {
    SetEvent(transfer->closed);
  }
}

// The post's limit, counted from its start.
struct Deadline {
  DWORD started;
  u32 limit_ms;
  DWORD left() const {
    DWORD spent = GetTickCount() - started;
    return spent >= limit_ms ? 0 : limit_ms - spent;
  }
};

// The outcome of a call that may complete later: 0 when it succeeded, else its error
// (ERROR_INTERNET_TIMEOUT once the limit has passed with the call still pending).
DWORD outcome(BOOL done, Transfer* transfer, const Deadline& deadline) {
  if (done) return 0;
  DWORD error = GetLastError();
  if (error != ERROR_IO_PENDING) return error != 0 ? error : ERROR_INTERNET_INTERNAL_ERROR;
  if (WaitForSingleObject(transfer->completed, deadline.left()) != WAIT_OBJECT_0) return ERROR_INTERNET_TIMEOUT;
  if (transfer->result) return 0;
  return transfer->error != 0 ? transfer->error : ERROR_INTERNET_INTERNAL_ERROR;
}

void set_timeout(HINTERNET session, DWORD option, u32 ms) {
  DWORD value = ms;
  InternetSetOptionA(session, option, &value, sizeof value);
}

// The raw headers are asked for as WinINet users do (growing the buffer while it is too
// small); only the status code is used. The headers have all come: these calls do not wait.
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

// How much of the answer has come. A call that had to wait for it is asked again for the count.
DWORD query_available(HINTERNET request, Transfer* transfer, const Deadline& deadline) {
  for (;;) {
    transfer->available = 0;
    ResetEvent(transfer->completed);  // a completion left from an earlier call must not answer for this one
    if (InternetQueryDataAvailable(request, &transfer->available, 0, 0)) return 0;
    DWORD error = outcome(FALSE, transfer, deadline);
    if (error != 0) return error;
  }
}

// Reads until the end of the answer or the post's limit, each read asking only for what has
// come: a read of more waits to fill its buffer.
void read_body(HINTERNET request, Transfer* transfer, const Deadline& deadline, HttpReply* reply) {
  for (;;) {
    DWORD error = query_available(request, transfer, deadline);
    if (error != 0) {
      http_reply_fail(reply, HttpStep::internet_read_file, error);
      return;
    }
    if (transfer->available == 0) return;  // the end of the answer
    if (deadline.left() == 0) {
      http_reply_fail(reply, HttpStep::internet_read_file, ERROR_INTERNET_TIMEOUT);
      return;
    }
    transfer->got = 0;
    DWORD want = transfer->available < sizeof transfer->piece ? transfer->available : sizeof transfer->piece;
    ResetEvent(transfer->completed);
    error = outcome(InternetReadFile(request, transfer->piece, want, &transfer->got), transfer, deadline);
    if (error != 0) {
      http_reply_fail(reply, HttpStep::internet_read_file, error);
      return;
    }
    if (transfer->got == 0) return;
    if (!http_reply_append(reply, transfer->piece, transfer->got)) return;  // the buffer is full: the answer is kept
  }
}

void transfer_free(Transfer* transfer) {
  if (transfer->completed != nullptr) CloseHandle(transfer->completed);
  if (transfer->closed != nullptr) CloseHandle(transfer->closed);
  HeapFree(GetProcessHeap(), 0, transfer);
}

// Closes the request and waits, briefly, for WinINet to confirm it: only then may the transfer
// record, the connection and the session go. Unconfirmed (Wine confirms a request closed during
// a pending call only when its host stops), they are left as they are rather than freed under
// the call that still runs.
void close_all(HINTERNET session, HINTERNET connection, HINTERNET request, Transfer* transfer) {
  InternetCloseHandle(request);
  if (WaitForSingleObject(transfer->closed, 2000) != WAIT_OBJECT_0) return;
  transfer_free(transfer);
  InternetCloseHandle(connection);
  InternetCloseHandle(session);
}

Transfer* transfer_new(const void* body, u32 body_length) {
  auto* transfer = static_cast<Transfer*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(Transfer) + body_length));
  if (transfer == nullptr) return nullptr;
  transfer->body = transfer + 1;
  CopyMemory(transfer->body, body, body_length);
  transfer->completed = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  transfer->closed = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (transfer->completed != nullptr && transfer->closed != nullptr) return transfer;
  transfer_free(transfer);
  return nullptr;
}

}  // namespace

bool http_post_form(const HttpForm& form, HttpReply* reply) {
  http_reply_clear(reply);
  const Deadline deadline{GetTickCount(), form.total_timeout_ms};
  HINTERNET session =
      InternetOpenA("WinInetPost/0.1", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, INTERNET_FLAG_ASYNC);
  if (session == nullptr) {
    http_reply_fail(reply, HttpStep::internet_open, GetLastError());
    return false;
  }
  if (InternetSetStatusCallbackA(session, on_status) == INTERNET_INVALID_STATUS_CALLBACK) {
    InternetCloseHandle(session);
    http_reply_fail(reply, HttpStep::internet_open, ERROR_INTERNET_INTERNAL_ERROR);
    return false;
  }
  set_timeout(session, INTERNET_OPTION_CONNECT_TIMEOUT, form.connect_timeout_ms);
  set_timeout(session, INTERNET_OPTION_SEND_TIMEOUT, form.send_timeout_ms);
  set_timeout(session, INTERNET_OPTION_RECEIVE_TIMEOUT, form.receive_timeout_ms);

  // No context for the connection: its callbacks are not needed.
  HINTERNET connection =
      InternetConnectA(session, form.host, form.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  if (connection == nullptr) {
    DWORD error = GetLastError();
    InternetCloseHandle(session);
    http_reply_fail(reply, HttpStep::internet_connect, error);
    return false;
  }

  Transfer* transfer = transfer_new(form.body, form.body_length);
  const DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT |
                      INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP |
                      INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS | INTERNET_FLAG_NO_UI;
  HINTERNET request = transfer == nullptr ? nullptr
                                          : HttpOpenRequestA(connection, "POST", form.object_path, nullptr, nullptr,
                                                             nullptr, flags, reinterpret_cast<DWORD_PTR>(transfer));
  if (request == nullptr) {
    DWORD error = transfer == nullptr ? ERROR_NOT_ENOUGH_MEMORY : GetLastError();
    if (transfer != nullptr) transfer_free(transfer);
    InternetCloseHandle(connection);
    InternetCloseHandle(session);
    http_reply_fail(reply, HttpStep::http_open_request, error);
    return false;
  }

  char content_type[160];
  http_content_type(form.boundary, content_type, sizeof content_type);
  HttpAddRequestHeadersA(request, content_type, static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD);

  ResetEvent(transfer->completed);
  DWORD error = outcome(HttpSendRequestA(request, nullptr, 0, transfer->body, form.body_length),
                        transfer, deadline);
  if (error == 0) {
    query_headers(request, reply);
    read_body(request, transfer, deadline, reply);
  }
  close_all(session, connection, request, transfer);
  if (error != 0) {
    http_reply_fail(reply, HttpStep::http_send_request, error);
    return false;
  }
  return true;
}

}  // namespace plat
