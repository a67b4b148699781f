#pragma once

// The ten-second connection check of dial-up and link-server connections (tmrChkConnStatus):
// idle ticks are counted while nothing else talks to the instrument; after 2 and after 5
// minutes of silence one register is read, and a failed check disconnects.

#include "link/LaterLinkServices.h"

namespace vz {

class KeepAliveService final : public KeepAlive {
public:
    static constexpr int kFirstCheckTicks = 12;  // 2 minutes
    static constexpr int kLastCheckTicks = 30;   // 5 minutes
    static constexpr int kDeviceCheckPauseMs = 50;

    void tmrChkConnStatus_Timer() override;

private:
    void check();
};

} // namespace vz
