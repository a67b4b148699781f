#pragma once

#include "simunit.h"

#include <map>
#include <memory>

namespace vz::sim {

// The units on one simulated line (or behind one TCP address), by unit address.
// Unit 0 (broadcast) and addresses without a unit never answer.
class SimBus
{
public:
    // Replaces any unit already at `address`. Address 0 is refused (returns nullptr).
    SimUnit *addUnit(quint8 address, RegisterImage image);
    void removeUnit(quint8 address);
    SimUnit *unit(quint8 address) const;
    QList<quint8> addresses() const;

    // Silence for unit 0 and unknown units; otherwise the unit's reply.
    Reply process(quint8 address, const QByteArray &pdu);

    // Live measurement (LiveBehaviour) on or off for every unit it suits, those on the bus and
    // those added later. Off by default: a unit keeps its image.
    void setLive(bool live);
    bool live() const { return m_live; }

    // A write of register 4 (1 to 255) moves the unit to that address once it has answered.
    // Off by default, so that tests of other windows keep their unit where they put it;
    // devsim turns it on.
    void setAddressWritesMove(bool on) { m_addressWritesMove = on; }

private:
    void applyLive(SimUnit &unit) const;

    std::map<quint8, std::unique_ptr<SimUnit>> m_units;
    bool m_live = false;
    bool m_addressWritesMove = false;
};

} // namespace vz::sim
