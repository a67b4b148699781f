#pragma once

// What the end-to-end exchange tests share: a recording stand-in of the connection manager, and
// the frames the simulator saw.

#include "CoreTestSupport.h"
#include "core/Neighbours.h"
#include "requestlog.h"

#include <QList>

namespace vz::test {

// Counts the connection manager's services the engine calls.
class RecordingConnection : public ConnectionServices {
public:
    void mnuDisConnect_Click() override
    {
        ++disconnects;
        shell().connected = false;
    }
    int16_t ReconnectLinkServer() override
    {
        ++reconnects;
        return reconnectResult ? reconnectResult() : kNotConnected;
    }
    void CheckConnectionTime() override { ++timeChecks; }
    int16_t idleTicks() const override { return idle; }
    void setIdleTicks(int16_t ticks) override { idle = ticks; }
    int16_t lastSockError() const override { return sockError; }
    void setLastSockError(int16_t error) override { sockError = error; }

    int disconnects = 0;
    int reconnects = 0;
    int timeChecks = 0;
    int16_t idle = 5;
    int16_t sockError = 10053;
    std::function<int16_t()> reconnectResult;
};

using ScopedConnection = Installed<ConnectionServices, RecordingConnection>;

// Records the windows the engine unloads.
class RecordingForms : public FormServices {
public:
    void unloadForm(int windowNumber) override
    {
        unloaded.append(windowNumber);
        shell().gFormOpen[size_t(windowNumber)] = 0;
    }
    QList<int> unloaded;
};

using ScopedForms = Installed<FormServices, RecordingForms>;

// The request frames as they arrived at the simulator.
inline QStringList wireFrames(const sim::RequestLog& log)
{
    QStringList frames;
    for (const sim::LogEntry& entry : log.requests())
        frames.append(hex(entry.frame));
    return frames;
}

}  // namespace vz::test
