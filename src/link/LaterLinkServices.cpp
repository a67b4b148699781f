#include "link/LaterLinkServices.h"

#include "core/Neighbours.h"
#include "platform/StatusSink.h"
#include "shell/LaterServices.h"
#include "shell/ShellState.h"
#include "shell/ServiceInstance.h"

namespace vz {

namespace {

// ---- Stand-ins

class StandInDialUpModem final : public DialUpModem {
public:
    bool DialModem() override
    {
        NotAvailableYet(QStringLiteral("Dial-up modem connection"));
        return false;
    }
};

class StandInLinkServerSession final : public LinkServerSession {
public:
    bool ConnectLinkServer() override
    {
        NotAvailableYet(QStringLiteral("Connecting through the link server"));
        return false;
    }
    int16_t ReconnectLinkServer() override
    {
        StatusSink::instance().setPanelText(kPanelStatus,
                                            QStringLiteral("Re-connecting to the link server is not available yet."));
        return ConnectionServices::kNotConnected;
    }
};

// Says once per connection that the limit is not kept.
class StandInConnectionTimeLimit final : public ConnectionTimeLimit {
public:
    void CheckConnectionTime() override
    {
        const uint8_t type = shell().gbyCommType;
        if ((type == 1 || type == 5) && !told_) {
            told_ = true;
            StatusSink::instance().setPanelText(kPanelStatus,
                                                QStringLiteral("The connect-time limit is not available yet."));
        }
    }
    void connectionStarted() override { told_ = false; }

private:
    bool told_ = false;
};

class StandInKeepAlive final : public KeepAlive {
public:
    void tmrChkConnStatus_Timer() override
    {
        StatusSink::instance().setPanelText(kPanelStatus, QStringLiteral("The connection check is not available yet."));
    }
};

} // namespace

VZ_SERVICE_INSTANCE_IMPL(DialUpModem)
VZ_SERVICE_INSTANCE_IMPL(LinkServerSession)
VZ_SERVICE_INSTANCE_IMPL(ConnectionTimeLimit)
VZ_SERVICE_INSTANCE_IMPL(KeepAlive)

} // namespace vz
