/*
 * Serves MBAP requests over UDP through one channel shared by every sender. Each datagram is fed
 * with a writer bound to its own sender's address and port, so replies find their way back even
 * when peers alternate.
 */
#include "udpfrontend.h"

#include <QNetworkDatagram>

namespace vz::sim {

UdpFrontEnd::UdpFrontEnd(Simulator &sim, QObject *parent)
    : QObject(parent)
    , m_channel(sim, QStringLiteral("udp"), &sim.mbapShapes())
{
    m_channel.setGapMs(0);
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpFrontEnd::readDatagrams);
}

bool UdpFrontEnd::bind(quint16 port, QString *error, const QHostAddress &address)
{
    if (m_socket.bind(address, port))
        return true;
    if (error)
        *error = QStringLiteral("cannot bind UDP %1:%2: %3").arg(address.toString()).arg(port).arg(m_socket.errorString());
    return false;
}

void UdpFrontEnd::readDatagrams()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        const QHostAddress peer = datagram.senderAddress();
        const quint16 peerPort = static_cast<quint16>(datagram.senderPort());
        m_channel.feed(datagram.data(), [this, peer, peerPort](const QByteArray &bytes) {
            m_socket.writeDatagram(bytes, peer, peerPort);
        });
        // Called after each feed, so the channel learns of the boundary before the next datagram's
        // bytes arrive.
        m_channel.endOfDatagram();
    }
}

} // namespace vz::sim
