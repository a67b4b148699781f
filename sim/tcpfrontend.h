#pragma once

#include "channel.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

namespace vz::sim {

// Modbus TCP on a loopback port: requests and replies carry the MBAP header.
// With Framing::Rtu the connection carries plain RTU frames instead (what a
// serial-to-network converter passes through). Each connection is its own
// channel; a connection that sends bytes no MBAP frame can be made of is closed,
// as a Modbus TCP server does.
class TcpFrontEnd : public QObject
{
    Q_OBJECT
public:
    enum class Framing { Mbap, Rtu };

    explicit TcpFrontEnd(Simulator &sim, Framing framing = Framing::Mbap, QObject *parent = nullptr);

    // Port 0 picks a free port; port() tells which.
    bool listen(quint16 port, QString *error, const QHostAddress &address = QHostAddress::LocalHost);
    void close();
    // Every connection open now is cut (the link drops); the port keeps listening, so the
    // program can connect again.
    void dropConnections();
    quint16 port() const { return m_server.serverPort(); }
    QHostAddress address() const { return m_server.serverAddress(); }
    int connectionCount() const { return m_connections; }
    // A connection still holds something for the unit to do: a request it has not read, taken or
    // answered yet (one whose reply a delay holds back, and those queued behind it).
    bool isBusy() const;

    // Emulated line speed for every connection made from now on (see Channel::setBaud).
    void setBaud(int baud) { m_baud = baud; }

private:
    void accept();

    Simulator &m_sim;
    Framing m_framing;
    QTcpServer m_server;
    int m_connections = 0;
    int m_baud = 0;
};

} // namespace vz::sim
