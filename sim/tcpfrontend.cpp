/*
 * Accepts TCP connections and gives each its own Channel, which takes the socket's bytes and
 * answers through a writer. Ownership forms a chain: the server is the parent of its sockets and
 * each socket of its channel. Looking up open connections relies on that chain, as no separate
 * list is kept.
 */
#include "tcpfrontend.h"

#include <QPointer>
#include <QTcpSocket>

namespace vz::sim {

TcpFrontEnd::TcpFrontEnd(Simulator &sim, Framing framing, QObject *parent)
    : QObject(parent)
    , m_sim(sim)
    , m_framing(framing)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpFrontEnd::accept);
}

bool TcpFrontEnd::listen(quint16 port, QString *error, const QHostAddress &address)
{
    if (m_server.listen(address, port))
        return true;
    if (error)
        *error = QStringLiteral("cannot listen on %1:%2: %3").arg(address.toString()).arg(port).arg(m_server.errorString());
    return false;
}

// Only listening stops; connections already accepted stay open.
void TcpFrontEnd::close()
{
    m_server.close();
}

void TcpFrontEnd::dropConnections()
{
    // abort() emits disconnected at once, but that handler uses deleteLater, so the pointers in
    // this list stay valid during the loop.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
        socket->abort();
}

bool TcpFrontEnd::isBusy() const
{
    for (const QTcpSocket *socket : m_server.findChildren<QTcpSocket *>()) {
        const Channel *channel = socket->findChild<Channel *>();
        if (socket->bytesAvailable() > 0 || (channel && !channel->isIdle()))
            return true;
    }
    return false;
}

void TcpFrontEnd::accept()
{
    // Loops because several connections may be waiting when the signal arrives.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        ++m_connections;
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1); // keeps split replies in two segments
        const bool mbap = m_framing == Framing::Mbap;
        auto *channel = new Channel(m_sim, mbap ? QStringLiteral("tcp") : QStringLiteral("rtu-tcp"),
                                    mbap ? &m_sim.mbapShapes() : &m_sim.serialShapes(), socket);
        if (mbap) {
            channel->setGapMs(0);
            // Bytes the channel discards end the connection in MBAP framing only; an RTU
            // connection stays open and keeps the channel's own gap.
            connect(channel, &Channel::discarded, socket, &QTcpSocket::abort);
        }
        channel->setBaud(m_baud);

        // The writer may be called after the socket has gone, so it holds a guarded pointer and
        // drops the bytes unless still connected.
        QPointer<QTcpSocket> guard(socket);
        const Channel::Writer writer = [guard](const QByteArray &bytes) {
            if (guard && guard->state() == QAbstractSocket::ConnectedState) {
                guard->write(bytes);
                guard->flush();
            }
        };
        connect(socket, &QTcpSocket::readyRead, channel, [socket, channel, writer] {
            channel->feed(socket->readAll(), writer);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            --m_connections;
            socket->deleteLater();
        });
    }
}

} // namespace vz::sim
