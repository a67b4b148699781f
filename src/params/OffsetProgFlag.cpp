/*
 * Switches bit 0 of the control flags register in the connected unit by reading the word, changing
 * it if needed and writing it back. Both public functions go through SwitchFlag and differ only in
 * the wanted state and the status texts.
 */
#include "params/OffsetProgFlag.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "params/RegisterMap.h"
#include "core/ShellState.h"

#include <QString>

namespace vz {

namespace {

struct FlagTexts {
    QString start;
    QString writeFailed;
    QString done;
};

bool SwitchFlag(bool set, const FlagTexts& texts)
{
    // (reply time-out index + 1) x 100 ms after each try.
    const int32_t wait = (int32_t(core().gbyResponseTime) + 1) * 100;
    ShowStatus(0, texts.start);
    const int32_t unit = shell().glDeviceID;
    if (!ReadRegistersRetry(unit, RegControlFlags, 1, 3, wait)) {
        ShowStatus(0, QStringLiteral("Read from offset prog activated flag failed."));
        return false;
    }
    const QByteArray& rx = core().gbyRxBuf;
    // A Modbus read reply carries unit, function and byte count first, so the word starts at byte
    // 3, high byte first.
    const int32_t value = MakeWord(uint8_t(rx[3]), uint8_t(rx[4]));
    const bool isSet = (value & 1) != 0;
    if (isSet != set) {
        // Adding or subtracting 1 touches bit 0 alone, because the bit is known to be in the
        // opposite state: 6 becomes 7, and 7 becomes 6.
        if (!WriteRegisterRetry(unit, RegControlFlags, set ? value + 1 : value - 1, 3, wait)) {
            ShowStatus(0, texts.writeFailed);
            return false;
        }
    }
    ShowStatus(0, texts.done);
    return true;
}

}  // namespace

bool SetOffsetProgFlag()
{
    return SwitchFlag(true, {QStringLiteral("Activating of offset prog flag..."),
                             QStringLiteral("Activating of offset prog flag failed."),
                             QStringLiteral("Activating of offset prog flag was successfully.")});
}

bool ClearOffsetProgFlag()
{
    return SwitchFlag(false, {QStringLiteral("Clearing bit 0..."), QStringLiteral("Clear bit 0 failed."),
                              QStringLiteral("Clear bit 0 was successfully.")});
}

}  // namespace vz
