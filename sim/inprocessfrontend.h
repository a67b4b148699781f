#pragma once

#include "channel.h"

#include <QObject>

namespace vz::sim {

// A serial line without a device: tests of the layers above write request bytes
// (RTU, or HART short frames) with send() and get the reply bytes through
// received(). Replies are always delivered from the event loop, never inside send().
class InProcessFrontEnd : public QObject
{
    Q_OBJECT
public:
    explicit InProcessFrontEnd(Simulator &sim, QObject *parent = nullptr);
    // A line of the given protocol; a HART line logs as "inproc-hart".
    InProcessFrontEnd(Simulator &sim, SerialProtocol protocol, QObject *parent = nullptr);

    void send(const QByteArray &bytes);
    // Everything received since the last call.
    QByteArray takeReceived();
    qsizetype bytesAvailable() const { return m_received.size(); }

    Channel &channel() { return m_channel; }

signals:
    void received(const QByteArray &bytes);

private:
    Channel m_channel;
    QByteArray m_received;
};

} // namespace vz::sim
