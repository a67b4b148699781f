#include "switchbehaviours.h"

#include "params/RegisterMap.h"

namespace vz::sim {

namespace {

constexpr quint16 kSwitchBusy = vz::kSwitchCalBusy;
constexpr quint16 kDigitiseBit = quint16(1u << vz::kMapCmdDigitiseBit);
constexpr quint16 kDigitiseDoneBit = quint16(1u << vz::kMapCmdDigitiseDoneBit);

} // namespace

Verdict TdrCommandBehaviour::onRead(SimUnit &unit, quint16 first, QVector<quint16> &values)
{
    const quint16 reg = vz::RegMapCommand.newMap;
    if (!covers(first, values.size(), reg) || !m_digitising)
        return Verdict::proceed();
    ++m_reads;
    if (m_silentFrom >= 0 && m_reads >= m_silentFrom)
        return Verdict::silence();
    if (m_digitiseReads >= 0 && m_reads > m_digitiseReads) {
        quint16 word = unit.image().value(reg);
        word = quint16(word & ~kDigitiseBit);
        word = m_succeeds ? quint16(word | kDigitiseDoneBit) : quint16(word & ~kDigitiseDoneBit);
        unit.image().setValue(reg, word);
        m_digitising = false;
    }
    values[reg - first] = unit.image().value(reg);
    return Verdict::proceed();
}

Verdict TdrCommandBehaviour::onWrite(SimUnit &, quint16 address, quint16 &value)
{
    if (address != vz::RegMapCommand.newMap)
        return Verdict::proceed();
    m_commands.append(value);
    if (value & kDigitiseBit) {
        m_digitising = true;
        m_reads = 0;
    }
    return Verdict::proceed();
}

Verdict SwitchCalibrationBehaviour::onRead(SimUnit &, quint16 first, QVector<quint16> &values)
{
    if (!m_running || !covers(first, values.size(), m_status))
        return Verdict::proceed();
    ++m_reads;
    if (m_silentFrom >= 0 && m_reads >= m_silentFrom)
        return Verdict::silence();
    values[m_status - first] = (m_busyReads < 0 || m_reads <= m_busyReads) ? kSwitchBusy : m_result;
    return Verdict::proceed();
}

Verdict SwitchCalibrationBehaviour::onWrite(SimUnit &, quint16 address, quint16 &value)
{
    if (address == m_command && value == vz::CmdSwitchCalibration) {
        ++m_starts;
        m_running = true;
        m_reads = 0;
    }
    return Verdict::proceed();
}

} // namespace vz::sim
