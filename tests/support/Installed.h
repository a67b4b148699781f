#pragma once

// Scoped installation of a test double as a process-wide service: installs itself on
// construction, puts back what was installed before on destruction.
//
//   vz::test::ScopedVirtualClock clock;   // WaitMs and ClockTimers run on virtual time
//   vz::test::ScopedPrompts prompts;      // prompts.expectMessage(vz::Prompts::Yes, "Replace");
//   vz::test::ScopedStatus status;        // status.history(1)

#include "ScriptedPrompts.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"

#include <utility>

namespace vz::test {

template <typename Service, typename Impl>
class Installed : public Impl {
public:
    template <typename... Args>
    explicit Installed(Args&&... args)
        : Impl(std::forward<Args>(args)...)
        , previous_(Service::setInstance(this))
    {
    }
    ~Installed() override { Service::setInstance(previous_); }
    Installed(const Installed&) = delete;
    Installed& operator=(const Installed&) = delete;

private:
    Service* previous_;
};

using ScopedVirtualClock = Installed<Clock, VirtualClock>;
using ScopedPrompts = Installed<Prompts, ScriptedPrompts>;
using ScopedStatus = Installed<StatusSink, RecordingStatusSink>;

}  // namespace vz::test
