#pragma once
// The WGTour ladder connection: the one session record, its lock, the transfers, connect,
// logout and disconnect, and the ladder protocol over it (login, registration, player request).
#include <atomic>

#include "platform/net.h"
#include "platform/platform.h"

struct WgtSession {
  plat::Socket socket = plat::invalid_socket;
  std::atomic<u8> logged_in{0};       // read without the lock by other threads, as a hint
  std::atomic<u8> wgtour_session{0};  // the server granted a WGTour session at login
  u32 session_key = 0;
  u32 sequence = 0;
  u32 last_error = 0;
  std::atomic<u8> quiet{0};  // on Bnet-X: the ordinary online messages are not printed
  plat::CriticalSection lock;
  std::atomic<u8> lock_busy{0};
  char lock_holder[31] = ">> NONE <<";
  i32 lock_stage = 0;
};
extern WgtSession wgt_session;

// The session's lock, created at start-up.
void wgt_connection_lock_init();

void wgt_lock_acquire(const char* holder_name);
void wgt_lock_release(bool keep_holder);
bool wgt_send_all(const void* buffer, i32 length);
bool wgt_recv_all(void* buffer, i32 length);
bool wgt_connect();
void wgt_logout();
void wgt_fail_disconnect();
// At process detach: forget the realm and log out. Detach runs in every host, also in the
// launcher's process where start-up (and the creation of the lock) never ran.
void wgt_shutdown();

void wgt_login_sequence();
int wgt_login();
// The player's information word, 0 on any failure or when not logged in.
u32 wgt_request_player(const char* name);
