#pragma once
// A call that may hang on the network, run on a thread of its own so that a test can tell a
// bounded wait from one that never ends, and still end cleanly either way.
#include <functional>

#include "platform/types.h"

// Runs call and waits at most limit_ms for it. A call still running then is released by
// unblock (which must make it return, such as a peer that resets the connection) and joined;
// the answer is whether the call returned within the limit.
bool returns_within(u32 limit_ms, const std::function<void()>& call, const std::function<void()>& unblock);
