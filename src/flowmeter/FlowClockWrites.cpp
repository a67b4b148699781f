#include "flowmeter/FlowClockWrites.h"

#include "flowmeter/FlowRegisters.h"

#include "core/CoreState.h"
#include "core/EntryFilters.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/UnitUndo.h"
#include "core/Timing.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "platform/system/Waiter.h"

#include <QDate>
#include <QStringList>

namespace vz {

namespace {

constexpr int16_t kTries = 3;
constexpr int kReadyChecks = 5;
constexpr int kAfterUnlockMs = 400;
constexpr int kBeforeStoreMs = 300;

// The pause and run procedures with the connected unit's figures.
bool pauseUnit(int32_t modelNo)
{
    return PauseTransducer(shell().glDeviceID, GetRetryWait(), GetRetryWait(), GetInfoTxFrequency(),
                           GetInfoTypeValue(), GetSoftVersionInt(), modelNo);
}

bool runUnit(int32_t modelNo)
{
    return UnPauseTransducer(shell().glDeviceID, GetRetryWait(), GetRetryWait(), GetInfoTxFrequency(),
                             GetInfoTypeValue(), GetSoftVersionInt(), modelNo);
}

// Sends the run command while keeping the text on panel 1, so that the reason of a failure is
// what the user reads last.
void runKeepingText(int32_t modelNo)
{
    const QString text = StatusPanel();
    runUnit(modelNo);
    SetStatusPanel(text);
}

bool write(int32_t address, int32_t value)
{
    return WriteRegisterRetry(shell().glDeviceID, address, value, kTries, GetRetryWait());
}

bool Refuse(const QString& text)
{
    SetStatusPanel(text);
    return false;
}

// The three parts of an entry as they are written, each a whole number as typed: a part such
// as "2.5" or "6abc" is never rounded or cut to its leading digits. Nothing when a part is not
// whole; the panel names the first such part ("Hours entered must be a whole number.").
std::optional<std::array<double, 3>> WholeParts(const QStringList& parts, const std::array<const char*, 3>& names)
{
    std::array<double, 3> whole{};
    for (size_t k = 0; k < whole.size(); ++k) {
        const std::optional<double> v = NumericText(parts[qsizetype(k)], NumberRule::Whole);
        if (!v) {
            Refuse(QLatin1String(names[k]) + QStringLiteral(" entered must be a whole number."));
            return std::nullopt;
        }
        whole[k] = *v;
    }
    return whole;
}

// One part against its limits: "<name> entered must be >= lo." or "... <= hi.".
bool InRange(double value, const QString& name, int lo, int hi)
{
    if (value < lo)
        return Refuse(name + QStringLiteral(" entered must be >= ") + QString::number(lo) + QStringLiteral("."));
    if (value > hi)
        return Refuse(name + QStringLiteral(" entered must be <= ") + QString::number(hi) + QStringLiteral("."));
    return true;
}

// Day, month and two-digit year (2000 to 2099) of a date that exists.
bool CheckDateExists(const std::array<double, 3>& dmy)
{
    if (!InRange(dmy[1], QStringLiteral("Month"), 1, 12) || !InRange(dmy[2], QStringLiteral("Year"), 0, 99))
        return false;
    const int lastDay = QDate(2000 + int(dmy[2]), int(dmy[1]), 1).daysInMonth();
    return InRange(dmy[0], QStringLiteral("Day"), 1, lastDay);
}

// Hours, minutes and seconds: a time of day ends at 23:59:59; a length may reach 24 hours.
bool CheckTimeParts(const std::array<double, 3>& hms, ClockEntry kind)
{
    return InRange(hms[0], QStringLiteral("Hours"), 0, kind == ClockEntry::TimeOfDay ? 23 : 24)
        && InRange(hms[1], QStringLiteral("Minutes"), 0, 59) && InRange(hms[2], QStringLiteral("Seconds"), 0, 59);
}

}  // namespace

ClockEntry ClockEntryOf(int32_t lAddr1, bool blDate)
{
    if (blDate)
        return ClockEntry::Date;
    return lAddr1 == RegMaxInterval ? ClockEntry::Length : ClockEntry::TimeOfDay;
}

std::optional<std::array<int32_t, 3>> ClockEntryValues(const QString& sValue, ClockEntry kind, bool blBcd)
{
    const bool date = kind == ClockEntry::Date;
    const QStringList parts = sValue.split(date ? QLatin1Char('/') : QLatin1Char(':'));
    std::optional<std::array<double, 3>> whole;
    if (date) {
        // The entry's form first, then whole parts, then whether the date exists.
        if (!CheckDateEntry(parts))
            return std::nullopt;
        whole = WholeParts(parts, {"Day", "Month", "Year"});
        if (!whole || !CheckDateExists(*whole))
            return std::nullopt;
    } else {
        // The limits of the kind first, so that a time of day of 25 hours is told its own
        // limit; then the form and the numbers; then whole parts.
        constexpr std::array<const char*, 3> names{"Hours", "Minutes", "Seconds"};
        if (parts.size() == 3) {
            const std::array<double, 3> numbers{NumericText(parts[0]).value_or(0), NumericText(parts[1]).value_or(0),
                                                NumericText(parts[2]).value_or(0)};
            if (!CheckTimeParts(numbers, kind))
                return std::nullopt;
        }
        if (!CheckTimeEntry(parts))
            return std::nullopt;
        whole = WholeParts(parts, names);
        if (!whole)
            return std::nullopt;
    }
    auto number = [&](int k) {
        int32_t n = int32_t((*whole)[size_t(k)]);
        if (blBcd)
            n = int32_t(Hex2Dec(QString::number(n)));
        return n;
    };
    // Write order: year, month, day; or hours, minutes, seconds.
    if (date)
        return std::array<int32_t, 3>{number(2), number(1), number(0)};
    return std::array<int32_t, 3>{number(0), number(1), number(2)};
}

bool ClearTotaliser(int32_t lAddress, const QString& sName, int32_t lModelNo)
{
    bool result = false;
    if (pauseUnit(lModelNo) && WriteMultiRegisterValue(lAddress, 0, kTotaliserRegisters, sName))
        result = runUnit(lModelNo);
    if (result) {
        SetStatusPanel(QStringLiteral("Clear ") + sName + QStringLiteral(" was successful."));
        return true;
    }
    SetStatusPanel(QStringLiteral("Clear ") + sName + QStringLiteral(" failed."));
    if (GetTransducerPausedFlag())
        runKeepingText(lModelNo);
    return false;
}

bool UpdateDeviceClock(int32_t lModelNo, int32_t lAddr1, int32_t lAddr2, int32_t lAddr3, bool blDate, bool blBcd,
                       const QString& sValue)
{
    const QString kind = blDate ? QStringLiteral("Date") : QStringLiteral("Time");
    const QString failedText = QStringLiteral("Updating of ") + kind + QStringLiteral(" failed.");
    bool paused = false;
    // Every failure before the writes: the unit runs again when it was paused here, and the
    // panel ends with the failure text and the error number (0: no run-time error).
    auto failExit = [&] {
        if (paused)
            runKeepingText(lModelNo);
        AppendStatusPanel(failedText + QStringLiteral("0"));
        return false;
    };

    const std::optional<std::array<int32_t, 3>> values = ClockEntryValues(sValue, ClockEntryOf(lAddr1, blDate), blBcd);
    if (!values)
        return failExit();

    paused = pauseUnit(lModelNo);
    if (!paused)
        return failExit();

    SetStatusPanel(QStringLiteral("UnLocking Data..."));
    // Until the store locks the clock again, a way out locks it.
    const int32_t unit = shell().glDeviceID;
    RegisteredUndo unlockOwed(unit, QStringLiteral("the unlocked clock of device ") + QString::number(unit),
                              RegisterWriteBack(unit, RegUnlock, 0));
    if (!write(RegUnlock, kUnlockClockCode)) {
        SetStatusPanel(QStringLiteral("UnLock Data Failed."));
        return failExit();
    }

    WaitMs(kAfterUnlockMs);
    SetStatusPanel(QStringLiteral("Checking Device Status..."));
    bool ready = false;
    bool lastReadFailed = false;
    for (int check = 0; check < kReadyChecks && !ready; ++check) {
        if (check > 0)
            WaitMs(GetRetryWait());
        lastReadFailed = !ReadRegistersRetry(shell().glDeviceID, RegUnlock, 1, kTries, GetRetryWait());
        const QByteArray& rx = core().gbyRxBuf;
        ready = !lastReadFailed && rx.size() >= 5 && MakeWord(uint8_t(rx[3]), uint8_t(rx[4])) == kUnlockReadyValue;
    }
    if (!ready) {
        SetStatusPanel(lastReadFailed ? QStringLiteral("Check Device Status Failed.")
                                      : QStringLiteral("Device is Not Ready for clock initialisation."));
        return failExit();
    }

    bool result = true;
    SetStatusPanel(QStringLiteral("Updating clock..."));
    const int32_t addresses[3] = {lAddr3, lAddr2, lAddr1};
    for (int k = 0; k < 3 && result; ++k)
        result = write(addresses[k], (*values)[size_t(k)]);

    WaitMs(kBeforeStoreMs);
    SetStatusPanel(QStringLiteral("Storing data..."));
    if (!write(RegCommand, CmdStoreClock)) {
        SetStatusPanel(QStringLiteral("Store data failed."));
        result = false;
    } else {
        // The store locks the unit again and lets it run.
        unlockOwed.done();
        PauseEndedByUnit(unit);
        SetStatusPanel(result ? QStringLiteral("Updating of ") + kind + QStringLiteral(" was successful.") : QString());
    }
    if (!result) {
        runKeepingText(lModelNo);
        AppendStatusPanel(failedText);
    }
    return result;
}

}  // namespace vz
