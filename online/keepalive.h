#pragma once
// The keep-alive of the long-lived server connections (the ladder, RS presence): a first probe
// after 30 s without traffic, then one a second. Windows gives up after ten unanswered probes,
// so a connection that died while the PC slept is noticed within a minute (the system's
// default waits two hours before the first probe).
#include "platform/types.h"

inline constexpr u32 keepalive_idle_ms = 30000;
inline constexpr u32 keepalive_interval_ms = 1000;
