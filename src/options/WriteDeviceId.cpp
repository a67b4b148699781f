#include "options/WriteDeviceId.h"

#include "core/CoreState.h"
#include "core/DeviceId.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "params/RegisterMap.h"
#include "platform/windows/Prompts.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "shell/SiteLists.h"

namespace vz {

namespace {

QString unsuccessfulText(int32_t currentId)
{
    return QStringLiteral("Writing to Device ID Number: ") + QString::number(currentId) + QStringLiteral(" was Unsuccessful");
}

QString successText(int32_t currentId, const QString& newIdText)
{
    return QStringLiteral("Successful in changing the Device ID Number from : ") + QString::number(currentId)
           + QStringLiteral(" To : ") + newIdText;
}

// The value the last write reply echoes.
int32_t echoedValue()
{
    const QByteArray& rx = core().gbyRxBuf;
    return rx.size() >= 6 ? MakeWord(uint8_t(rx[4]), uint8_t(rx[5])) : -1;
}

// One function-6 exchange at currentId whose echo must equal value.
bool writeOnce(int32_t currentId, uint16_t address, int32_t value)
{
    if (!CMD6PackData(currentId, kFnWrite, address, value))
        return false;
    if (QueryModBus(core().gbyTxBuf, 8) != -1)
        return false;
    return echoedValue() == value;
}

} // namespace

bool WriteDeviceIdOldMap(int32_t currentId, int32_t newId, const QString& newIdText)
{
    if (!CMD3PackData(currentId, RegSensorDeviceId, 1) || QueryModBus(core().gbyTxBuf, 7) != -1) {
        ShowStatus(0, QStringLiteral("Read from Device ID Number: ") + QString::number(currentId)
                          + QStringLiteral(" was Unsuccessful"));
        return false;
    }
    const QByteArray& rx = core().gbyRxBuf;
    const int32_t transducerId = MakeWord(uint8_t(rx[3]), uint8_t(rx[4]));
    ShowStatus(0, QStringLiteral("Read from Address ") + QString::number(currentId) + QStringLiteral(" was Successful"));

    if (!writeOnce(currentId, RegSensorDeviceId, newId)) {
        ShowStatus(0, unsuccessfulText(currentId));
        return false;
    }
    ShowStatus(0, successText(currentId, newIdText));

    if (!writeOnce(currentId, RegOldSoftVersion, newId)) {
        // The transducer must not be left on an address its amplifier does not share.
        const bool putBack = WriteRegisterRetry(currentId, RegSensorDeviceId, transducerId, 3, GetRetryWait())
                             && echoedValue() == transducerId;
        ShowStatus(0, unsuccessfulText(currentId)
                          + (putBack ? QStringLiteral("; the transducer's ID was set back to %1.").arg(transducerId)
                                     : QStringLiteral("; the transducer's ID could not be set back to %1.").arg(transducerId)));
        return false;
    }
    ShowStatus(0, successText(currentId, newIdText));
    return true;
}

bool cmdAddWr_Click(MainShell& main, const QString& newIdText, const std::function<void(bool)>& busy)
{
    // A device ID is a unit address, a whole number from 1 to 255 (the one device-ID rule):
    // "1,5", "1.5" or 300 is refused, never rounded or clamped, so that the address written, the
    // one confirmed and the one addressed afterwards are one.
    const DeviceIdEntry typed = ReadDeviceId(newIdText);

    const QString answer = Prompts::instance().input(QStringLiteral("Enter Current Device ID Number "),
                                                     QStringLiteral("Current Device ID Number"), QString());
    if (!NumericText(answer)) {
        ShowStatus(0, QStringLiteral("Current ID must be numeric."));
        return false;
    }
    const DeviceIdEntry current = ReadDeviceId(answer);
    if (current.fault == DeviceIdFault::NotWhole) {
        ShowStatus(0, QStringLiteral("Current ID must be a whole number."));
        return false;
    }
    if (!current.id) {
        ShowStatus(0, QStringLiteral("Current ID must be >= 1 and <= 255."));
        return false;
    }
    const int32_t currentId = *current.id;
    if (typed.fault == DeviceIdFault::NotWhole) {
        ShowStatus(0, QStringLiteral("ID written must be a whole number."));
        return false;
    }
    if (!typed.id) {
        ShowStatus(0, QStringLiteral("ID written must be >= 1 and <= 255."));
        return false;
    }
    const int32_t newId = *typed.id;

    if (busy)
        busy(true);
    bool done = false;
    if (UnitIdentification::instance().readAmpModel(currentId) != -1) {
        const bool oldMap = shell().identity.oldAmpSoftVer;
        const QString shown = QString::number(newId);
        const QString text = QStringLiteral("Are you sure you want to change the current deviceID: ")
                             + QString::number(currentId) + QStringLiteral(" to deviceID: ") + shown + QStringLiteral("\r\n")
                             + (oldMap ? QStringLiteral("This will change the ID of both transducer and amplifier to: ")
                                       : QStringLiteral("This will Only change the ID for amplifier to: "))
                             + shown;
        if (Prompts::instance().message(text, Prompts::YesNo, Prompts::Exclamation, QStringLiteral("Change ID Confirmation"))
            == Prompts::Yes) {
            if (oldMap) {
                done = WriteDeviceIdOldMap(currentId, newId, newIdText);
            } else if (WriteRegisterRetry(currentId, RegOldSoftVersion, newId, 3, GetRetryWait())
                       && echoedValue() == newId) {
                ShowStatus(0, successText(currentId, newIdText));
                done = true;
            } else {
                ShowStatus(0, unsuccessfulText(currentId));
            }
        }
    }

    if (done) {
        // The main window follows the unit to its new address when it lists it.
        bool listed = false;
        DeviceIdEntries& list = main.view().deviceIdList();
        for (int i = 0; i < list.count(); ++i) {
            const std::optional<double> entry = NumericText(list.itemText(i), NumberRule::Whole);
            if (!entry)
                break;
            if (*entry == double(newId)) {
                main.selectDeviceIndex(i);
                listed = true;
                break;
            }
        }
        // Not listed: the unit in use answers only at the address it confirmed now, so that
        // address is taken without changing the list.
        if (!listed && currentId == shell().glDeviceID)
            shell().glDeviceID = newId;
    } else if (shell().connected && currentId != shell().glDeviceID) {
        // The identification replaced the identity of the device in use with the other
        // unit's: read the device in use again, keeping the outcome on panel 1.
        const QString outcome = StatusPanel();
        UnitIdentification::instance().readAmpModel(shell().glDeviceID);
        SetStatusPanel(outcome);
    }
    if (busy)
        busy(false);
    return done;
}

} // namespace vz
