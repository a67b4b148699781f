/*
 * Turns the stored choice indexes into milliseconds in the core state. SetReplyTimeoutChoice also
 * passes the new index to the one installed display function, if there is one.
 */
#include "core/Timing.h"

#include "core/CoreState.h"

namespace vz {

int32_t GetRetryWait()
{
    const int32_t index = core().gbyResponseTime;
    // Index 3 gives 300 ms; index 0 would give no wait at all, hence the fixed 10.
    return index == 0 ? 10 : index * 100;
}

void UpdateReplyTimeout()
{
    CoreState& s = core();
    s.glReplyTimeout = s.gbyResponseTime == 0 ? 20 : int32_t(s.gbyResponseTime) * 100;
}

namespace {

struct ReplyTimeoutShown {
    const void* owner = nullptr;
    std::function<void(uint8_t)> show;
};

ReplyTimeoutShown& replyTimeoutShown()
{
    static ReplyTimeoutShown shown;
    return shown;
}

}  // namespace

void SetReplyTimeoutChoice(uint8_t index)
{
    core().gbyResponseTime = index;
    // Reads the index stored just above, so it must come after that assignment.
    UpdateReplyTimeout();
    if (const auto& show = replyTimeoutShown().show)
        show(index);
}

void SetReplyTimeoutShown(const void* owner, std::function<void(uint8_t)> show)
{
    ReplyTimeoutShown& shown = replyTimeoutShown();
    if (!show) {
        // A former owner that removes itself late must not clear the function a newer owner has
        // installed.
        if (shown.owner == owner)
            shown = {};
        return;
    }
    shown = {owner, std::move(show)};
}

void UpdatePollInterval()
{
    CoreState& s = core();
    switch (s.gbyCycleTime) {
    case 0: s.glPollInterval = 100; break;
    case 1: s.glPollInterval = 500; break;
    // Index 2 gives 1000 ms, index 5 gives 4000.
    default: s.glPollInterval = (int32_t(s.gbyCycleTime) - 1) * 1000; break;
    }
}

}  // namespace vz
