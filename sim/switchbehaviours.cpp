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

Verdict SwitchByteParameterBehaviour::onWrite(SimUnit &unit, quint16 address, quint16 &value)
{
    RegisterImage &image = unit.image();
    constexpr quint16 kFirstByte = 69;
    constexpr quint16 kLastByte = 86;
    const auto holder = [](quint16 byteAddress) { return quint16(51 + (byteAddress - 51) / 2); };
    if (address >= kFirstByte && address <= kLastByte) {
        const quint16 reg = holder(address);
        const quint16 word = image.value(reg);
        const quint16 byte = quint16(value & 0xFF);
        image.setValue(reg, address % 2 == 0 ? quint16((word & 0x00FF) | (byte << 8)) : quint16((word & 0xFF00) | byte));
    } else if (holder(kFirstByte) <= address && address <= holder(kLastByte)) {
        const quint16 high = quint16(2 * address - 51);
        if (high >= kFirstByte)
            image.setValue(high, quint16(value >> 8));
        if (high + 1 >= kFirstByte && high + 1 <= kLastByte)
            image.setValue(quint16(high + 1), quint16(value & 0xFF));
    }
    return Verdict::proceed();
}

} // namespace vz::sim
