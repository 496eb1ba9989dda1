#pragma once
// The WGTour ladder connection: the one session record, its lock, the transfers, connect,
// logout and disconnect, and the ladder protocol over it (login, registration, player request).
#include <atomic>

#include "platform/net.h"
#include "platform/platform.h"

inline constexpr u16 wgt_port = 5678;
inline constexpr char wgt_free_holder[] = ">> NONE <<";

struct WgtSession {
  std::atomic<plat::Socket> socket{plat::invalid_socket};  // read without the lock as a hint
  std::atomic<u8> logged_in{0};       // read without the lock by other threads, as a hint
  std::atomic<u8> wgtour_session{0};  // the server granted a WGTour session at login
  u32 session_key = 0;                // under the lock
  u32 sequence = 0;                   // under the lock
  std::atomic<u32> last_error{0};     // stored under the lock, reported after its release
  std::atomic<u8> quiet{0};  // on Bnet-X: the ordinary online messages are not printed
  // The server found the client outdated, or there was no account name to send: its box was
  // shown, and no login is tried again until the player enables the launcher or leaves
  // Battle.net (during a game the launcher cannot be disabled, and would retry every pass).
  std::atomic<u8> login_held{0};
  plat::CriticalSection lock;
  std::atomic<bool> lock_created{false};  // start-up ran in this process and created the lock
  // Diagnostics of the lock (the 10-second time-out and its message): the busy flag, the
  // holder's name (at most 30 characters) and the holder's progress. The name is read and
  // written through wgt_lock_holder / the lock routines.
  // tick_count() at which the exchange under way gives up (0: none): a server that trickles
  // its answer a byte at a time gets no longer than the whole exchange's limit.
  std::atomic<u32> exchange_deadline{0};
  std::atomic<u8> lock_busy{0};
  std::atomic<i32> lock_stage{0};
  char lock_holder[31] = ">> NONE <<";
};
extern WgtSession wgt_session;

// The session's lock, created at start-up.
void wgt_connection_lock_init();

// Waits (at most 10 seconds) for and takes the lock. After a time-out the caller carries on
// without it, as the message says; its release then leaves the lock to its holder.
void wgt_lock_acquire(const char* holder_name);
// Takes the lock only if it comes free within wait_ms; false, without a message, otherwise.
bool wgt_lock_try_acquire(const char* holder_name, u32 wait_ms);
// keep_holder: the holder's name stays for the disconnect message that follows.
void wgt_lock_release(bool keep_holder);
// The holder's name now (">> NONE <<" when free); out holds 31 bytes.
void wgt_lock_holder(char* out);

// Sets a limit on the transfers of one exchange (the login) for as long as it lives.
struct WgtExchangeLimit {
  explicit WgtExchangeLimit(u32 limit_ms);
  ~WgtExchangeLimit();
  WgtExchangeLimit(const WgtExchangeLimit&) = delete;
  WgtExchangeLimit& operator=(const WgtExchangeLimit&) = delete;
};

// Move exactly length bytes on the session's socket; false with the WinSock error in the
// thread's last error. Callers hold the lock.
bool wgt_send_all(const void* buffer, i32 length);
bool wgt_recv_all(void* buffer, i32 length);
// Throws away what the server sent that no request asked for (callers hold the lock), so that
// the next answer read is the answer to the next request.
void wgt_discard_pending();
bool wgt_connect();
void wgt_logout();
void wgt_fail_disconnect();
// At the plugin's unload: forget the realm and log out, if the lock comes free within
// lock_wait_ms (false, not logged out, when it stays busy). Detach runs in every host, also in
// the launcher's process where start-up (and the creation of the lock) never ran.
bool wgt_shutdown(u32 lock_wait_ms);

void wgt_login_sequence();
int wgt_login();
// The player's information word, 0 on any failure or when not logged in.
u32 wgt_request_player(const char* name);
