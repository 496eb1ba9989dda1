#pragma once
// The ladder main ("launcher") thread: it finds the Battle.net realm or private server the game
// is connected to and runs that realm's online service every pass.
#include <atomic>

#include "platform/platform.h"

extern std::atomic<u8> thread_started;   // the thread finished its start-up

// Started by the watcher thread; ends once the game window, after it was found, is gone.
unsigned PLAT_CALLBACK launcher_thread_main(void* unused);
// Records the connections to Battle.net's port that exist before the game connects.
void realm_prescan();
// The game's Battle.net server address (first octet most significant), or 0.
u32 realm_detect();
