#pragma once

// What the end-to-end exchange tests share: a recording stand-in of the connection manager, and
// the frames the simulator saw.

#include "CoreTestSupport.h"
#include "core/Neighbours.h"
#include "requestlog.h"

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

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

// The request frames addressed to a unit as they arrived at the simulator.
inline QStringList wireFrames(const sim::RequestLog& log)
{
    QStringList frames;
    for (const sim::LogEntry& entry : log.requests()) {
        if (entry.unit >= 0)
            frames.append(hex(entry.frame));
    }
    return frames;
}

// A TCP peer that answers each chunk it receives with the next scripted reply, or closes the
// connection where the script has an empty reply.
class ScriptedTcpPeer {
public:
    ScriptedTcpPeer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* client = server.nextPendingConnection();
            connection = client;
            QObject::connect(client, &QTcpSocket::readyRead, client, [this, client] {
                received.append(client->readAll());
                if (replies.isEmpty())
                    return;
                const QByteArray reply = replies.takeFirst();
                if (reply.isEmpty())
                    client->abort();
                else
                    client->write(reply);
            });
        });
    }
    QTcpServer server;
    QList<QByteArray> replies;
    QList<QByteArray> received;
    QPointer<QTcpSocket> connection;  // the last connection accepted
};

}  // namespace vz::test
