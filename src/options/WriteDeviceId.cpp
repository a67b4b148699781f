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

namespace {

// The two addresses of a change: the unit's current one and the one to write.
struct IdChange {
    int32_t current = 0;
    int32_t next = 0;
};

// The current address asked for, then both addresses checked; nothing (the refusal on panel 1)
// when either is not a device ID.
std::optional<IdChange> askIdChange(const QString& newIdText)
{
    // A device ID is a unit address, a whole number from 1 to 255 (the one device-ID rule):
    // "1,5", "1.5" or 300 is refused, never rounded or clamped, so that the address written, the
    // one confirmed and the one addressed afterwards are one.
    const DeviceIdEntry typed = ReadDeviceId(newIdText);

    const QString answer = Prompts::instance().input(QStringLiteral("Enter Current Device ID Number "),
                                                     QStringLiteral("Current Device ID Number"), QString());
    if (!NumericText(answer)) {
        ShowStatus(0, QStringLiteral("Current ID must be numeric."));
        return std::nullopt;
    }
    const DeviceIdEntry current = ReadDeviceId(answer);
    if (current.fault == DeviceIdFault::NotWhole) {
        ShowStatus(0, QStringLiteral("Current ID must be a whole number."));
        return std::nullopt;
    }
    if (!current.id) {
        ShowStatus(0, QStringLiteral("Current ID must be >= 1 and <= 255."));
        return std::nullopt;
    }
    if (typed.fault == DeviceIdFault::NotWhole) {
        ShowStatus(0, QStringLiteral("ID written must be a whole number."));
        return std::nullopt;
    }
    if (!typed.id) {
        ShowStatus(0, QStringLiteral("ID written must be >= 1 and <= 255."));
        return std::nullopt;
    }
    return IdChange{*current.id, *typed.id};
}

// The unit at the current address identified, the change confirmed by the user and written
// (to both transducer and amplifier on the old map); true when the unit took it.
bool confirmAndWriteId(const IdChange& change, const QString& newIdText)
{
    const int32_t currentId = change.current;
    const int32_t newId = change.next;
    if (UnitIdentification::instance().readAmpModel(currentId) == -1)
        return false;
    const bool oldMap = shell().identity.oldAmpSoftVer;
    const QString shown = QString::number(newId);
    const QString text = QStringLiteral("Are you sure you want to change the current deviceID: ")
                         + QString::number(currentId) + QStringLiteral(" to deviceID: ") + shown + QStringLiteral("\r\n")
                         + (oldMap ? QStringLiteral("This will change the ID of both transducer and amplifier to: ")
                                   : QStringLiteral("This will Only change the ID for amplifier to: "))
                         + shown;
    if (Prompts::instance().message(text, Prompts::YesNo, Prompts::Exclamation, QStringLiteral("Change ID Confirmation"))
        != Prompts::Yes)
        return false;
    if (oldMap)
        return WriteDeviceIdOldMap(currentId, newId, newIdText);
    if (WriteRegisterRetry(currentId, RegOldSoftVersion, newId, 3, GetRetryWait()) && echoedValue() == newId) {
        ShowStatus(0, successText(currentId, newIdText));
        return true;
    }
    ShowStatus(0, unsuccessfulText(currentId));
    return false;
}

// The main window follows the unit to its new address when it lists it. Not listed: the unit in
// use answers only at the address it confirmed now, so that address is taken without changing
// the list.
void followNewId(MainShell& main, const IdChange& change)
{
    DeviceIdEntries& list = main.view().deviceIdList();
    for (int i = 0; i < list.count(); ++i) {
        const std::optional<double> entry = NumericText(list.itemText(i), NumberRule::Whole);
        if (!entry)
            break;
        if (*entry == double(change.next)) {
            main.selectDeviceIndex(i);
            return;
        }
    }
    if (change.current == shell().glDeviceID)
        shell().glDeviceID = change.next;
}

} // namespace

bool cmdAddWr_Click(MainShell& main, const QString& newIdText, const std::function<void(bool)>& busy)
{
    const std::optional<IdChange> change = askIdChange(newIdText);
    if (!change)
        return false;

    if (busy)
        busy(true);
    const bool done = confirmAndWriteId(*change, newIdText);
    if (done) {
        followNewId(main, *change);
    } else if (shell().connected && change->current != shell().glDeviceID) {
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
