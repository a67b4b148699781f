/*
 * Turns an unlock code written to the unlock register into the ready value, and locks the register
 * again when the clock is stored.
 */
#include "unlockguard.h"

#include "params/RegisterMap.h"

namespace vz::sim {

Verdict UnlockBehaviour::onWrite(SimUnit &unit, quint16 address, quint16 &value)
{
    // The clock's store locks the unit again.
    if (address == vz::RegCommand && value == vz::CmdStoreClock) {
        unit.image().setValue(vz::RegUnlock, 0);
        return Verdict::proceed();
    }
    if (address != vz::RegUnlock || m_neverReady)
        return Verdict::proceed();
    // value is a reference, so the caller gets the ready value in place of the code.
    if (value == vz::kUnlockClockCode || (value == vz::kUnlockTableCode && !m_tableNeverReady))
        value = vz::kUnlockReadyValue;
    return Verdict::proceed();
}

} // namespace vz::sim
