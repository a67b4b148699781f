/*
 * Two behaviours that step in before a unit's normal handling. One swaps the sensor block's
 * registers for a second set while register 103 of the image holds 2; the other watches for a
 * restart command and then swallows the requests that follow.
 */
#include "infounit.h"

namespace vz::sim {

Verdict SensorSelectBehaviour::onRead(SimUnit &unit, quint16 first, QVector<quint16> &values)
{
    if (unit.image().value(kSensorNo) != 2)
        return Verdict::proceed();
    for (int k = 0; k < values.size(); ++k) {
        // Only the overlap with the block is replaced: a read of three registers from 400 keeps
        // the first value and takes entries 0 and 1.
        const int reg = first + k;
        if (reg >= kFirst && reg < kFirst + kCount)
            values[k] = m_sensor2[size_t(reg - kFirst)];
    }
    return Verdict::proceed();
}

Verdict SensorSelectBehaviour::onWrite(SimUnit &unit, quint16 address, quint16 &value)
{
    if (address < kFirst || address >= kFirst + kCount || unit.image().value(kSensorNo) != 2)
        return Verdict::proceed();
    m_sensor2[size_t(address - kFirst)] = value;
    return Verdict::done();
}

std::optional<Reply> RestartSilenceBehaviour::onPdu(SimUnit & /*unit*/, const QByteArray &pdu)
{
    // A count of -1 is never decremented, so the silence has no end. Requests swallowed here are
    // not examined, so a restart command among them is not counted.
    if (m_left != 0) {
        if (m_left > 0)
            --m_left;
        return Reply::silence();
    }
    if (pdu.size() >= 5 && quint8(pdu[0]) == 6) {
        const int address = quint8(pdu[1]) * 256 + quint8(pdu[2]);
        const int value = quint8(pdu[3]) * 256 + quint8(pdu[4]);
        if ((address == 100 || address == 517) && value == 32768) {
            // The echo goes out; the unit is silent from the next request on.
            m_left = m_silentRequests;
            ++m_restarts;
        }
    }
    return std::nullopt;
}

} // namespace vz::sim
