#include "core/Timing.h"

#include "core/CoreState.h"

namespace vz {

int32_t GetRetryWait()
{
    const int32_t index = core().gbyResponseTime;
    return index == 0 ? 10 : index * 100;
}

void UpdateReplyTimeout()
{
    CoreState& s = core();
    s.glReplyTimeout = s.gbyResponseTime == 0 ? 20 : int32_t(s.gbyResponseTime) * 100;
}

void UpdatePollInterval()
{
    CoreState& s = core();
    switch (s.gbyCycleTime) {
    case 0: s.glPollInterval = 100; break;
    case 1: s.glPollInterval = 500; break;
    default: s.glPollInterval = (int32_t(s.gbyCycleTime) - 1) * 1000; break;
    }
}

}  // namespace vz
