#pragma once

// The reply time-out, the wait after an attempt and the poll interval, from the user's choices.
// Waiting itself is vz::WaitMs (platform/system/Waiter.h): waits nest, and tests run them on a
// virtual clock.

#include "platform/system/Waiter.h"

#include <cstdint>
#include <functional>

namespace vz {

// The conventional wait after an attempt: gbyResponseTime x 100 ms; 10 ms at index 0.
int32_t GetRetryWait();
// glReplyTimeout := gbyResponseTime x 100 ms; 20 ms at index 0.
void UpdateReplyTimeout();
// The reply time-out choice (an index of the time-out list) for every exchange from now: the
// wait after an attempt, the exchange's time-out and the main window's "Time out:" box follow it
// together (the setting stored at the program's end is the choice in use). Every change of the
// choice goes through here.
void SetReplyTimeoutChoice(uint8_t index);
// How the main window shows the choice, installed by the main window's logic (`owner`); the
// same owner removes it with an empty function.
void SetReplyTimeoutShown(const void* owner, std::function<void(uint8_t)> show);
// glPollInterval from gbyCycleTime: 100 ms, 500 ms, then (index - 1) x 1000 ms.
void UpdatePollInterval();

}  // namespace vz
