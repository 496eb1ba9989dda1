// The ladder connection: its lock with the diagnostics of a stuck holder, the transfers with
// their time-outs and logout (connect and the end of a broken connection: wgt_connect.cpp).
#include "online/wgt_session.h"

#include <cstring>

#include "core/print.h"
#include "core/text.h"
#include "online/launcher_thread.h"
#include "online/realm.h"

WgtSession wgt_session;

namespace {

constexpr u32 busy_poll_ms = 50;
constexpr int busy_polls = 200;  // 10 seconds
constexpr u32 send_wait_ms = 3000;
constexpr u32 recv_wait_ms = 1000;
constexpr int readiness_waits = 2;
constexpr int empty_transfers_max = 10;
constexpr int pending_reads_max = 16;

// The holder's name is written by the holder and read by waiting threads and the disconnect
// message: a short spin guard keeps each copy whole.
std::atomic_flag holder_guard = ATOMIC_FLAG_INIT;

void holder_set(const char* name) {
  while (holder_guard.test_and_set(std::memory_order_acquire)) {
  }
  copy_text(wgt_session.lock_holder, sizeof wgt_session.lock_holder, name);
  holder_guard.clear(std::memory_order_release);
}

// The critical-section entries this thread made and has not left yet: a thread that carried
// on after a time-out must not leave a section it never entered.
thread_local int lock_entries = 0;

bool quiet() { return wgt_session.quiet != 0; }

// The wait allowed now: at most wait_ms, and no further than the exchange's deadline; false
// when that has passed.
bool wait_allowed(u32 wait_ms, u32* allowed) {
  u32 deadline = wgt_session.exchange_deadline.load();
  *allowed = wait_ms;
  if (deadline == 0) return true;
  i32 left = static_cast<i32>(deadline - plat::tick_count());
  if (left <= 0) return false;
  if (static_cast<u32>(left) < wait_ms) *allowed = static_cast<u32>(left);
  return true;
}

bool transfer(bool sending, void* buffer, i32 length) {
  if (length < 1) return true;
  plat::Socket s = wgt_session.socket;
  auto* bytes = static_cast<char*>(buffer);
  i32 done = 0;
  int empty = 0;
  for (;;) {
    int ready = 0;
    for (int wait = 0; wait < readiness_waits && ready == 0; ++wait) {
      u32 allowed = 0;
      if (!wait_allowed(sending ? send_wait_ms : recv_wait_ms, &allowed)) break;
      ready = sending ? plat::socket_wait_writable(s, allowed) : plat::socket_wait_readable(s, allowed);
      if (ready < 0) {
        u32 error = plat::socket_last_error();
        chat_print(PRINT_ERROR, "Error in select call.");
        plat::socket_set_last_error(error);
        return false;
      }
    }
    if (ready == 0) {
      plat::socket_set_last_error(plat::WSAETIMEDOUT_);
      return false;
    }
    int moved = sending ? plat::socket_send(s, bytes + done, length - done) : plat::socket_recv(s, bytes + done, length - done);
    // Nothing to move after all (another wait follows): counted like an empty transfer.
    bool nothing = moved == 0 || (moved < 0 && plat::socket_last_error() == plat::WSAEWOULDBLOCK_);
    if (moved < 0 && !nothing) return false;
    if (nothing && ++empty >= empty_transfers_max) {
      plat::socket_set_last_error(sending ? plat::WSAETIMEDOUT_ : plat::WSAECONNRESET_);
      return false;
    }
    if (moved > 0) done += moved;
    if (done >= length) return true;
  }
}

}  // namespace

WgtExchangeLimit::WgtExchangeLimit(u32 limit_ms) {
  u32 deadline = plat::tick_count() + limit_ms;
  wgt_session.exchange_deadline.store(deadline != 0 ? deadline : 1);
}
WgtExchangeLimit::~WgtExchangeLimit() { wgt_session.exchange_deadline.store(0); }

void wgt_connection_lock_init() {
  plat::critical_section_init(&wgt_session.lock);
  wgt_session.lock_created = true;
}

void wgt_lock_holder(char* out) {
  while (holder_guard.test_and_set(std::memory_order_acquire)) {
  }
  copy_text(out, sizeof wgt_session.lock_holder, wgt_session.lock_holder);
  holder_guard.clear(std::memory_order_release);
}

void wgt_lock_acquire(const char* holder_name) {
  for (int polls = 0; wgt_session.lock_busy != 0 && polls < busy_polls; ++polls) plat::sleep_ms(busy_poll_ms);
  if (wgt_session.lock_busy != 0) {
    if (!quiet()) {
      char holder[sizeof wgt_session.lock_holder];
      wgt_lock_holder(holder);
      chat_print(PRINT_ERROR, "[WGT] ERROR: Timeout waiting for lock, deadlock in %s, stage %d - please report this!",
                 holder, static_cast<int>(wgt_session.lock_stage));
    }
    return;
  }
  wgt_session.lock_busy = 1;
  plat::critical_section_enter(&wgt_session.lock);
  ++lock_entries;
  holder_set(holder_name);
  wgt_session.lock_stage = 0;
}

bool wgt_lock_try_acquire(const char* holder_name, u32 wait_ms) {
  for (u32 start = plat::tick_count();;) {
    if (wgt_session.lock_busy == 0 && plat::critical_section_try_enter(&wgt_session.lock)) break;
    if (plat::tick_count() - start >= wait_ms) return false;
    plat::sleep_ms(wait_ms < busy_poll_ms ? 1 : busy_poll_ms);
  }
  wgt_session.lock_busy = 1;
  ++lock_entries;
  holder_set(holder_name);
  wgt_session.lock_stage = 0;
  return true;
}

void wgt_lock_release(bool keep_holder) {
  char holder[sizeof wgt_session.lock_holder];
  wgt_lock_holder(holder);
  if (std::strncmp(holder, wgt_free_holder, sizeof wgt_free_holder - 1) == 0)
    chat_print(PRINT_ERROR, "[WGT] ERROR: Double release of critical section - please report this!");
  if (lock_entries == 0) return;  // this thread carried on without the lock: it stays its holder's
  if (!keep_holder) holder_set(wgt_free_holder);
  --lock_entries;
  plat::critical_section_leave(&wgt_session.lock);
  wgt_session.lock_busy = 0;
  wgt_session.lock_stage = 0;
}

bool wgt_send_all(const void* buffer, i32 length) { return transfer(true, const_cast<void*>(buffer), length); }
bool wgt_recv_all(void* buffer, i32 length) { return transfer(false, buffer, length); }

void wgt_discard_pending() {
  plat::Socket s = wgt_session.socket;
  char scrap[256];
  // Bounded: a server that sends without end cannot hold the caller here either.
  for (int reads = 0; reads < pending_reads_max && plat::socket_wait_readable(s, 0) == 1; ++reads)
    if (plat::socket_recv(s, scrap, sizeof scrap) <= 0) return;  // closed or failed: the request says so
}

namespace {

// The lock held.
void logout_held() {
  plat::Socket s = wgt_session.socket.exchange(plat::invalid_socket);
  if (s != plat::invalid_socket) plat::socket_close(s);
  wgt_session.logged_in = 0;
  if (wgt_session.wgtour_session != 0)
    chat_print(PRINT_INFO, "[WGT] Logged out from server");
  else if (!quiet())
    chat_print(PRINT_INFO, "Logged out from server");
  wgt_session.wgtour_session = 0;
  wgt_session.sequence = 0;
}

}  // namespace

void wgt_logout() {
  wgt_lock_acquire("logout");
  logout_held();
  wgt_lock_release(false);
}

bool wgt_shutdown(u32 lock_wait_ms) {
  realm_forget();
  // In the launcher's process start-up never ran: there is no lock and no connection.
  if (!wgt_session.lock_created) return true;
  if (!wgt_lock_try_acquire("logout", lock_wait_ms)) return false;
  logout_held();
  wgt_lock_release(false);
  return true;
}
