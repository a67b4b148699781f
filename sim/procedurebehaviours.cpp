/*
 * Simulates a routine started by a register write and polled by reads. onWrite notes the start
 * value and loads the read budget; onRead spends it and then puts the end value into the image.
 */
#include "procedurebehaviours.h"

#include "params/RegisterMap.h"

namespace vz::sim {

MapCommandBehaviour::MapCommandBehaviour(bool oldMap)
    : m_command(vz::RegMapCommand.on(oldMap))
    , m_status(vz::RegMapStatus.on(oldMap))
{
}

Verdict MapCommandBehaviour::onRead(SimUnit &unit, quint16 first, QVector<quint16> &values)
{
    if (m_running == 0 || !covers(first, values.size(), m_command))
        return Verdict::proceed();
    // With m_runReads 2, two reads still show the start value and the third shows the end value. A
    // negative setting skips the countdown.
    if (m_runReads >= 0 && m_readsLeft-- <= 0) {
        const quint16 end = m_running == vz::kMapCmdAutoTrim ? m_autoTrimEnd : m_mappingEnd;
        m_running = 0;
        unit.image().setValue(m_command, end);
    }
    // Refreshes the reply so that this same read already shows the end value.
    values[m_command - first] = unit.image().value(m_command);
    return Verdict::proceed();
}

Verdict MapCommandBehaviour::onWrite(SimUnit & /*unit*/, quint16 address, quint16 &value)
{
    if (address == m_status) {
        m_pulses.append(value);
    } else if (address == m_command) {
        if (value == vz::kMapCmdAutoTrim || value == vz::kMapCmdMapping) {
            m_running = value;
            m_readsLeft = m_runReads;
        } else if (value == vz::kMapCmdSensorReset) {
            ++m_sensorResets;
        }
    }
    return Verdict::proceed();
}

} // namespace vz::sim
