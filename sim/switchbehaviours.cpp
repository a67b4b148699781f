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

namespace {

// A byte of the switch numbering: the register that holds it and which half.
struct HeldByte {
    quint16 reg;
    bool high;
};

quint16 withByte(quint16 word, const HeldByte &at, quint16 byte)
{
    return at.high ? quint16((word & 0x00FF) | (byte << 8)) : quint16((word & 0xFF00) | byte);
}

} // namespace

// The unit's own numbering (the switch set-up window reads the same): byte address a from 51
// is a byte of register 51 + (a - 51) / 2, the low byte when a is odd; from 451 the same of the
// sensor registers from 451, except 482 and 483, the low and high byte of the sensor block's word
// 52. The byte addresses from 69 to 86 lie in registers 60 to 68, and a write of one of those
// registers as a whole sets its two bytes too.
Verdict SwitchByteParameterBehaviour::onWrite(SimUnit &unit, quint16 address, quint16 &value)
{
    RegisterImage &image = unit.image();
    const quint16 byte = quint16(value & 0xFF);
    const auto keep = [&](const HeldByte &at) { image.setValue(at.reg, withByte(image.value(at.reg), at, byte)); };
    if (address >= kFirstAmpByte && address <= kLastAmpByte)
        keep({quint16(51 + (address - 51) / 2), address % 2 == 0});
    if (address == kSensorWord52Low || address == kSensorWord52High) {
        const int model = image.modelCode().value_or(-1);
        const int kind = model == 20 ? int(image.value(6)) : model;
        keep({quint16((kind == 26 ? 428 : 414) + 52), address == kSensorWord52High});
    } else if (address >= kFirstSensorByte && address <= kLastSensorByte) {
        keep({quint16(451 + (address - 451) / 2), address % 2 == 0});
    }
    // A register from 60 to 68 written whole: its low byte is the odd byte address, its high
    // byte the even one.
    const auto holder = [](quint16 byteAddress) { return quint16(51 + (byteAddress - 51) / 2); };
    if (address >= holder(kFirstHeldByte) && address <= holder(kLastAmpByte)) {
        const quint16 low = quint16(2 * address - 51);
        if (low >= kFirstHeldByte)
            image.setValue(low, quint16(value & 0xFF));
        if (low + 1 <= kLastAmpByte)
            image.setValue(quint16(low + 1), quint16(value >> 8));
    }
    return Verdict::proceed();
}

} // namespace vz::sim
