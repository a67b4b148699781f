#include "inprocessfrontend.h"

namespace vz::sim {

InProcessFrontEnd::InProcessFrontEnd(Simulator &sim, QObject *parent)
    : QObject(parent)
    , m_channel(sim, QStringLiteral("inproc"), &sim.serialShapes())
{
}

void InProcessFrontEnd::send(const QByteArray &bytes)
{
    m_channel.feed(bytes, [this](const QByteArray &reply) {
        m_received += reply;
        emit received(reply);
    });
}

QByteArray InProcessFrontEnd::takeReceived()
{
    QByteArray out;
    out.swap(m_received);
    return out;
}

} // namespace vz::sim
