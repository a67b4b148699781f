#pragma once

// The reply time-out, the wait after an attempt and the poll interval, from the user's choices.
// Waiting itself is vz::WaitMs (platform/Waiter.h): waits nest, and tests run them on a
// virtual clock.

#include "platform/Waiter.h"

#include <cstdint>

namespace vz {

// The conventional wait after an attempt: gbyResponseTime x 100 ms; 10 ms at index 0.
int32_t GetRetryWait();
// glReplyTimeout := gbyResponseTime x 100 ms; 20 ms at index 0.
void UpdateReplyTimeout();
// glPollInterval from gbyCycleTime: 100 ms, 500 ms, then (index - 1) x 1000 ms.
void UpdatePollInterval();

}  // namespace vz
