#include "online/lobby.h"

#include "platform/platform.h"

namespace {
plat::CriticalSection lobby_lock;
}

void lobby_lock_init() { plat::critical_section_init(&lobby_lock); }

void lobby_names_strip() {}
