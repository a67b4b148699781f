/*
 * Emulates the unlock, write and store sequence of a table, with switchable faults. The pause
 * command must stand in the command register before the unlock code is written; the store then
 * copies the write area to the read-back area. Read faults alter or withhold only the reply, never
 * the image.
 */
#include "tablebehaviour.h"

#include "params/RegisterMap.h"

namespace vz::sim {

namespace {

bool pausedForTable(const SimUnit &unit)
{
    const quint16 command = unit.image().value(vz::RegCommand);
    return command == vz::CmdPauseForTable || command == vz::CmdPause;
}

bool coversWriteArea(quint16 first, qsizetype count)
{
    // Tests for overlap, not full cover: 5 registers from 150 end at 154 and miss the area, 6
    // reach 155.
    return first <= TableBehaviour::kWriteLast && first + count > TableBehaviour::kWriteFirst;
}

} // namespace

Verdict TableBehaviour::onRead(SimUnit &unit, quint16 first, QVector<quint16> &values)
{
    // The flow maximum read back after a table write.
    if (m_corruptTimes != 0 && m_corruptAddress >= kFlowMaxFirst && pausedForTable(unit)
        && covers(first, values.size(), m_corruptAddress)) {
        // A negative count is never decremented, so it never runs out.
        if (m_corruptTimes > 0)
            --m_corruptTimes;
        values[m_corruptAddress - first] ^= 1u;
        return Verdict::proceed();
    }
    if (!coversWriteArea(first, values.size()))
        return Verdict::proceed();
    // Checked before the corruption below, so a read left silent uses up none of the corrupt
    // count.
    if (m_failingReads != 0) {
        if (m_failingReads > 0)
            --m_failingReads;
        return Verdict::silence();
    }
    if (m_corruptTimes != 0 && m_corruptAddress <= kWriteLast && covers(first, values.size(), m_corruptAddress)) {
        if (m_corruptTimes > 0)
            --m_corruptTimes;
        values[m_corruptAddress - first] ^= 1u;
    }
    return Verdict::proceed();
}

Verdict TableBehaviour::onWrite(SimUnit &unit, quint16 address, quint16 &value)
{
    RegisterImage &image = unit.image();
    if (address == vz::RegUnlock) {
        if (value == vz::kUnlockTableCode && pausedForTable(unit) && !m_neverReady)
            value = vz::kUnlockReadyValue;  // stored; the reply echoes the code as sent
        return Verdict::proceed();
    }
    if (address == vz::RegCommand && value == vz::CmdStoreTable) {
        // Register 155 goes to 4096 and 218 to 4159. A store without the ready value copies
        // nothing and is not counted, yet the lock is still reset.
        if (image.value(vz::RegUnlock) == vz::kUnlockReadyValue) {
            for (quint16 r = kWriteFirst; r <= kWriteLast; ++r)
                image.setValue(quint16(kReadBackFirst + (r - kWriteFirst)), image.value(r));
            ++m_stores;
        }
        image.setValue(vz::RegUnlock, 0);
    }
    return Verdict::proceed();
}

} // namespace vz::sim
