#include "simbus.h"

#include "livebehaviour.h"

namespace vz::sim {

SimUnit *SimBus::addUnit(quint8 address, RegisterImage image)
{
    if (address == 0)
        return nullptr;
    auto &slot = m_units[address];
    slot = std::make_unique<SimUnit>(address, std::move(image));
    if (m_live)
        applyLive(*slot);
    return slot.get();
}

void SimBus::removeUnit(quint8 address)
{
    m_units.erase(address);
}

SimUnit *SimBus::unit(quint8 address) const
{
    const auto it = m_units.find(address);
    return it == m_units.end() ? nullptr : it->second.get();
}

QList<quint8> SimBus::addresses() const
{
    QList<quint8> out;
    for (const auto &[address, unit] : m_units)
        out.append(address);
    return out;
}

Reply SimBus::process(quint8 address, const QByteArray &pdu)
{
    SimUnit *u = unit(address);
    return u ? u->process(pdu) : Reply::silence();
}

void SimBus::setLive(bool live)
{
    m_live = live;
    for (const auto &[address, unit] : m_units)
        applyLive(*unit);
}

void SimBus::applyLive(SimUnit &unit) const
{
    for (const auto &b : unit.behaviours()) {
        if (auto *liveBehaviour = dynamic_cast<LiveBehaviour *>(b.get())) {
            liveBehaviour->setRunning(m_live);
            return;
        }
    }
    if (m_live && LiveBehaviour::suits(unit.image()))
        unit.addBehaviour<LiveBehaviour>(unit);
}

} // namespace vz::sim
