#include "simbus.h"

#include "livebehaviour.h"
#include "pdu.h"
#include "unitvariant.h"

#include "params/RegisterMap.h"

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
    if (!u)
        return Reply::silence();
    // A write of register 4 gives the unit a new address. On the old map the
    // register reads the firmware version, which the write leaves as it was.
    const bool addressWrite = m_addressWritesMove && functionOf(pdu) == fc::WriteSingle && pdu.size() == 5
                              && wordAt(pdu, 1) == vz::RegOldSoftVersion;
    const bool oldMap = usesOldMap(u->image());
    const quint16 before = u->image().value(vz::RegOldSoftVersion);
    Reply reply = u->process(pdu);
    if (addressWrite && !reply.isSilent() && functionOf(reply.pdu()) == fc::WriteSingle) {
        if (oldMap)
            u->image().setValue(vz::RegOldSoftVersion, before);
        const quint16 moveTo = wordAt(pdu, 3);
        // The unit has answered from its old address; from now on it answers
        // at the new one (and takes the place of any unit that was there).
        if (moveTo >= 1 && moveTo <= 255 && moveTo != address) {
            std::unique_ptr<SimUnit> moving = std::move(m_units[address]);
            m_units.erase(address);
            moving->setAddress(quint8(moveTo));
            m_units[quint8(moveTo)] = std::move(moving);
        }
    }
    return reply;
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
