#pragma once
// The WGTour ladder client: its session, its threads and the state shared with the game.
#include "platform/platform.h"

extern u32 detected_realm;        // IPv4 address of the game's Battle.net server, 0 while unknown
extern u32 wgtour_login_switch;   // "Log to WGTour"
extern u32 launcher_enabled;

// The locks of the ladder connection and of the game and result state, created at start-up.
void wgt_connection_lock_init();
void wgt_game_lock_init();
// The ladder main ("launcher") thread, started by the watcher thread.
unsigned PLAT_CALLBACK launcher_thread_main(void* unused);
// A live game starts: the ladder hears of it.
void wgtour_game_start();
// At process detach: forget the realm and log out. Detach runs in every host, also in the
// launcher's process where start-up (and the creation of the locks) never ran.
void wgt_shutdown();
