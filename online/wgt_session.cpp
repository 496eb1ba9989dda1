#include "online/wgt_session.h"

#include "online/launcher_thread.h"

WgtSession wgt_session;

void wgt_connection_lock_init() { plat::critical_section_init(&wgt_session.lock); }

// The ladder client fills these in; until then there is no connection to make.
void wgt_lock_acquire(const char*) {}
void wgt_lock_release(bool) {}
bool wgt_send_all(const void*, i32) { return false; }
bool wgt_recv_all(void*, i32) { return false; }
bool wgt_connect() { return false; }
void wgt_logout() {}
void wgt_fail_disconnect() {}
void wgt_shutdown() { detected_realm = 0; }
void wgt_login_sequence() {}
int wgt_login() { return 0; }
u32 wgt_request_player(const char*) { return 0; }
