/*
 * Keeps two pause states, the last one commanded and the one the status register shows, and lets
 * the second follow the first at once or after a set number of reads. Writes to the command
 * register move the first; reads that cover the status register count down and then move the
 * second. A hold is added only when the status word is built, so lifting it brings back whatever
 * the commands left.
 */
#include "commandregister.h"

#include "params/RegisterMap.h"

namespace vz::sim {

namespace {

constexpr quint16 bitOf(int b)
{
    return static_cast<quint16>(1u << b);
}

} // namespace

CommandRegisterBehaviour::CommandRegisterBehaviour(SimUnit &unit)
    : m_hasStatus(unit.image().isSet(vz::RegPauseStatus))
    , m_commanded(unit.image().value(vz::RegCommand) == vz::CmdPause)
    , m_shown(m_commanded)
    , m_unit(&unit)
{
    refreshStatus(unit);
}

quint16 CommandRegisterBehaviour::statusWord() const
{
    quint16 word = 0;
    if (m_shown || m_hold != Hold::None)
        word |= bitOf(vz::kPauseStatusPausedBit);
    if (m_hold == Hold::Hardware)
        word |= bitOf(vz::kPauseStatusHardwareBit);
    if (m_hold == Hold::Calibration)
        word |= bitOf(vz::kPauseStatusCalibrationBit);
    return word;
}

void CommandRegisterBehaviour::refreshStatus(SimUnit &unit)
{
    if (m_hasStatus)
        unit.image().setValue(vz::RegPauseStatus, statusWord());
}

void CommandRegisterBehaviour::setHold(Hold hold)
{
    m_hold = hold;
    refreshStatus(*m_unit);
}

Verdict CommandRegisterBehaviour::onRead(SimUnit &unit, quint16 first, QVector<quint16> &values)
{
    if (!m_hasStatus || !covers(first, values.size(), vz::RegPauseStatus))
        return Verdict::proceed();
    // A commanded change shows after the latency's reads.
    if (m_shown != m_commanded && !m_ignoresCommands) {
        // With a latency of 2, the first two reads count down to 0 and still show the old state;
        // the third shows the new one.
        if (m_pendingReads > 0)
            --m_pendingReads;
        else
            m_shown = m_commanded;
    }
    refreshStatus(unit);
    values[vz::RegPauseStatus - first] = statusWord();
    return Verdict::proceed();
}

Verdict CommandRegisterBehaviour::onWrite(SimUnit &unit, quint16 address, quint16 &value)
{
    if (address != vz::RegCommand)
        return Verdict::proceed();
    if (value == vz::CmdPause || value == vz::CmdRun) {
        const bool pause = value == vz::CmdPause;
        // Repeating the command already in force does not start the countdown again.
        if (pause != m_commanded)
            m_pendingReads = m_latency;
        m_commanded = pause;
        if (m_latency == 0 && !m_ignoresCommands)
            m_shown = pause;
        refreshStatus(unit);
    }
    return Verdict::proceed();  // stored: the register reads back the last command
}

} // namespace vz::sim
