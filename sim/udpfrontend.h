#pragma once

#include "channel.h"

#include <QHostAddress>
#include <QObject>
#include <QUdpSocket>

namespace vz::sim {

// Modbus over UDP on a loopback port: one MBAP frame per datagram, the reply
// goes to the sender. A split fault sends the reply as two datagrams.
class UdpFrontEnd : public QObject
{
    Q_OBJECT
public:
    explicit UdpFrontEnd(Simulator &sim, QObject *parent = nullptr);

    bool bind(quint16 port, QString *error, const QHostAddress &address = QHostAddress::LocalHost);
    void close() { m_socket.close(); }
    quint16 port() const { return m_socket.localPort(); }

    Channel &channel() { return m_channel; }

private:
    void readDatagrams();

    QUdpSocket m_socket;
    Channel m_channel;
};

} // namespace vz::sim
