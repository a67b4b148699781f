/*
 * Feeds request bytes straight into a channel and collects the replies, both in a buffer and
 * through a signal.
 */
#include "inprocessfrontend.h"

namespace vz::sim {

InProcessFrontEnd::InProcessFrontEnd(Simulator &sim, QObject *parent)
    : InProcessFrontEnd(sim, SerialProtocol::Rtu, parent)
{
}

InProcessFrontEnd::InProcessFrontEnd(Simulator &sim, SerialProtocol protocol, QObject *parent)
    : QObject(parent)
    , m_channel(sim, protocol == SerialProtocol::Hart ? QStringLiteral("inproc-hart") : QStringLiteral("inproc"),
                &sim.serialShapes(protocol))
{
}

void InProcessFrontEnd::send(const QByteArray &bytes)
{
    m_channel.feed(bytes, [this](const QByteArray &reply) {
        // Stored before the signal goes out, so a slot that calls takeReceived() already finds
        // this reply.
        m_received += reply;
        emit received(reply);
    });
}

QByteArray InProcessFrontEnd::takeReceived()
{
    QByteArray out;
    // The swap hands over the bytes and leaves the buffer empty for the next call.
    out.swap(m_received);
    return out;
}

} // namespace vz::sim
