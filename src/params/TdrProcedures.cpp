/*
 * Runs the cable-length calibration, the digital cal mounting, the digitising and the percentage
 * rows of the radar unit through register reads and writes. Calibration first writes a set-up
 * register and then a command word. Digitising sets a bit in that same command register, pauses
 * the unit and polls the register until the unit clears the bit, with two scope objects undoing
 * the bit and the pause on early exits. The percentage rows find their register in the parameter
 * table by menu and row, and convert between percent and count on a scale that runs downwards.
 * Exceptions in the calibration, digitising and row functions end as a false result.
 */
#include "params/TdrProcedures.h"

#include "params/ParameterIO.h"

#include "core/CoreState.h"
#include "core/FormRegistry.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/UnitUndo.h"
#include "core/Timing.h"
#include "params/ParamState.h"
#include "params/ParameterScreen.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"
#include "core/ShellState.h"

#include <cmath>

namespace vz {

namespace {

constexpr int16_t kTdrProceduresTries = 3;
constexpr int32_t kCommandDelayMs = 500;
constexpr int32_t kTdrProceduresSecondMs = 1000;
constexpr int kDigitisePolls = 600;
constexpr int32_t kTdrModelCode = 11;
constexpr int32_t kTdrFrequency = 11;  // what the pause is told as the transducer frequency
// The count that shows as 0 %, not as 100 %: a larger count means a smaller percentage.
constexpr int32_t kPercentFullCount = 1250;
constexpr int32_t kTdrProceduresRegisterMax = 65535;
// Both calibration commands, the digitise request and its polls use this one register, so a
// command written during digitising would replace the bits being polled.
constexpr uint16_t kMapCommand = RegMapCommand.newMap;

const QString kTdrProceduresCrLf = QStringLiteral("\r\n");
const QString kCableTitle = QStringLiteral("Calibration of Cable Length");
const QString kMountingTitle = QStringLiteral("Digit Cal Mounting");
const QString kDigitising = QStringLiteral("Reading of TDR Digitized data");


// For the word 8192 (binary 1 followed by thirteen zeros) bit 13 gives true and bit 6 gives false.
bool tdrBitSet(int32_t word, int bit)
{
    return ((word >> bit) & 1) != 0;
}

// One register of the unit, three tries; the word read.
std::optional<int32_t> tdrReadWord(int32_t deviceId, int32_t address)
{
    if (!ReadRegistersRetry(deviceId, address, 1, kTdrProceduresTries, GetRetryWait()))
        return std::nullopt;
    // This refers to the receive buffer shared through core(), not to a copy, so the word has to
    // be taken out before another read.
    const QByteArray& rx = core().gbyRxBuf;
    // The word sits in bytes 3 and 4, so a shorter reply counts as a failed read instead of being
    // indexed past its end.
    if (rx.size() < 5)
        return std::nullopt;
    return MakeWord(uint8_t(rx[3]), uint8_t(rx[4]));
}

bool writeWord(int32_t deviceId, int32_t address, int32_t value)
{
    return WriteRegisterRetry(deviceId, address, value, kTdrProceduresTries, GetRetryWait());
}

// The cable length in millimetres: the one given, or asked for until it is 1 mm or more.
// Nothing when the user stopped.
std::optional<int64_t> cableLengthMm(int32_t lLengthM, const QString& title)
{
    // Widened before multiplying: 3000000 m would overflow 32 bits as millimetres. A zero or
    // negative length stays below 1 and so leads to the input box.
    int64_t mm = int64_t(lLengthM) * 1000;
    while (mm < 1) {
        const QString entry = Prompts::instance().input(
            QStringLiteral("Please enter ") + title + QStringLiteral("(m) to be calibrated :"), title,
            QStringLiteral("0"));
        // The whole entry is the length ("," or "." the decimal mark); one that is not a number
        // is no length, asked again like 0.
        const std::optional<double> metres = NumericText(entry);
        // An entry of 12.5 becomes 12500 mm, while 0.0004 rounds to 0 mm and is asked again.
        const double wanted = metres ? RoundHalfEven(*metres * 1000.0) : 0.0;
        // Beyond any register: kept as "too big" so that the caller refuses it.
        mm = std::isfinite(wanted) ? (wanted > 1e12 ? int64_t(1e12) : (wanted < 0 ? 0 : int64_t(wanted)))
                                   : int64_t(1e12);
        if (mm >= 1)
            break;
        const QString text = title + QStringLiteral(" entered must be > 0m.") + kTdrProceduresCrLf
                             + QStringLiteral("Do you want to re-enter ") + title + QStringLiteral("?") + kTdrProceduresCrLf + kTdrProceduresCrLf
                             + QStringLiteral("Select Yes to Enter ") + title
                             + QStringLiteral(" again, No to Stop Calibration.") + kTdrProceduresCrLf;
        // Any answer but Yes stops, and the empty result lets the caller tell a stop from a length
        // that is too large.
        if (Prompts::instance().message(text, Prompts::YesNo, Prompts::NoIcon, title) != Prompts::Yes) {
            SetStatusPanel(QStringLiteral("You've stopped Calibraion of ") + title + QStringLiteral("."));
            return std::nullopt;
        }
    }
    return mm;
}

// Puts a paused unit back running: now() at the planned point, or on leaving the scope.
class UnpauseOnExit {
public:
    // The values are kept from construction, so the unpause gets the same wait, type and software
    // version as the pause even if the program's state changes meanwhile.
    UnpauseOnExit(int32_t deviceId, int32_t waitMs, int32_t typeValue, int32_t softVersion)
        : deviceId_(deviceId)
        , waitMs_(waitMs)
        , typeValue_(typeValue)
        , softVersion_(softVersion)
    {
    }
    ~UnpauseOnExit()
    {
        if (armed_)
            now();
    }
    // Not copyable, because a copy would be armed as well and would unpause the unit a second
    // time.
    UnpauseOnExit(const UnpauseOnExit&) = delete;
    UnpauseOnExit& operator=(const UnpauseOnExit&) = delete;

    void now()
    {
        // Cleared before the call, so the destructor does not repeat the unpause after now() has
        // run, even when the call throws.
        armed_ = false;
        UnPauseTransducer(deviceId_, waitMs_, waitMs_, kTdrFrequency, typeValue_, softVersion_, kTdrModelCode);
    }

private:
    int32_t deviceId_;
    int32_t waitMs_;
    int32_t typeValue_;
    int32_t softVersion_;
    bool armed_ = true;
};

// 125 gives "2mins and 5s.", 60 gives "1mins and 0s." and 59 gives just "59s.".
QString remainingText(int seconds)
{
    const QString head = kDigitising + QStringLiteral("... Time remains : ");
    if (seconds >= 60)
        return head + QString::number((seconds - seconds % 60) / 60) + QStringLiteral("mins and ")
               + QString::number(seconds % 60) + QStringLiteral("s.");
    return head + QString::number(seconds) + QStringLiteral("s.");
}

// Works in the order: read the command word, set the bit, pause, poll, unpause, report. The first
// word read is needed twice, to keep its other bits in the write and to restore them on a way out.
bool digitize()
{
    const int32_t deviceId = shell().glDeviceID;
    SetStatusPanel(kDigitising + QStringLiteral("..."));
    const std::optional<int32_t> first = tdrReadWord(deviceId, kMapCommand);
    if (!first) {
        SetStatusPanel(kDigitising + QStringLiteral(" failed."));
        return false;
    }
    // The other bits are kept: a word of 1 becomes 65 when bit 6 is added.
    const int32_t written = *first | (1 << kMapCmdDigitiseBit);
    // Until the unit ends digitising itself (bit 6 clear), a way out writes back the word it held.
    RegisteredUndo digitising(deviceId, QStringLiteral("the digitising mode of device ") + QString::number(deviceId),
                              RegisterWriteBack(deviceId, kMapCommand, *first));
    SetStatusPanel(QStringLiteral("Setting of Bit 6 ..."));
    // A failed write is not final. The register is read back, and when it holds exactly the wanted
    // word the procedure goes on as if the write had been confirmed.
    if (!writeWord(deviceId, kMapCommand, written)) {
        // The reply may have been lost while the unit took the value.
        const std::optional<int32_t> got = tdrReadWord(deviceId, kMapCommand);
        // Whether the unit took the bit is unknown here, so the undo stays armed and the first
        // word is written back on return.
        if (!got) {
            SetStatusPanel(QStringLiteral("Can not set bit6."));
            return false;
        }
        if (*got != written) {
            // The unit did not take it: nothing to put back.
            digitising.done();
            SetStatusPanel(QStringLiteral("Setting of bit6 failed. Data written is = ") + QString::number(written)
                   + QStringLiteral(", Data got is = ") + QString::number(*got));
            return false;
        }
    }
    WaitMs(kTdrProceduresSecondMs);

    const int32_t waitMs = GetRetryWait();
    const int32_t typeValue = GetInfoTypeValue();
    const int32_t softVersion = GetSoftVersionInt();
    // Digitising goes on whatever the pause reports; the unit is put back running in any case.
    UnpauseOnExit running(deviceId, waitMs, typeValue, softVersion);
    // The guard is created before this call, so a pause that throws halfway is still followed by
    // an unpause. On an exception the guard, declared last, runs first: the unit is put back
    // running, then the command word is restored.
    PauseTransducer(deviceId, waitMs, waitMs, kTdrFrequency, typeValue, softVersion, kTdrModelCode);

    int32_t last = written;
    bool lastReadFailed = false;
    bool ended = false;
    for (int i = 0; i < kDigitisePolls; ++i) {
        // The countdown counts polls, not clock time. It starts at "10mins and 0s.", and since
        // each read takes time on top of the one-second wait, the real wait can be longer.
        SetStatusPanel(remainingText(kDigitisePolls - i));
        WaitMs(kTdrProceduresSecondMs);
        const std::optional<int32_t> word = tdrReadWord(deviceId, kMapCommand);
        if (!word) {
            // One failed read does not end the wait. The flag describes only the latest poll and
            // chooses the closing text if the polls run out.
            lastReadFailed = true;
            SetStatusPanel(QString::number(i + 1) + QStringLiteral(" ") + kDigitising + QStringLiteral(" failed."));
            continue;
        }
        lastReadFailed = false;
        last = *word;
        if (!tdrBitSet(last, kMapCmdDigitiseBit)) {
            // The undo is dropped because the unit has finished by itself; writing the old word
            // back now would overwrite its result in the register.
            digitising.done();
            ended = true;
            break;
        }
    }

    if (ended) {
        SetStatusPanel(QStringLiteral("Checking of Bit D..."));
        // The done bit comes from the same word that showed bit 6 clear, so no further read is
        // needed and the unpause cannot affect the answer.
        const bool done = tdrBitSet(last, kMapCmdDigitiseDoneBit);
        running.now();
        SetStatusPanel(done ? QStringLiteral("Digitizing was successful.") : QStringLiteral("Digitizing failed. Bit D is = 0"));
        return done;
    }
    // Reached when the polls ran out with bit 6 not seen clear. The undo is still armed here, so
    // the first command word is written back on return, after the unit runs again.
    running.now();
    if (lastReadFailed)
        SetStatusPanel(QString::number(kDigitisePolls) + QStringLiteral(" ") + kDigitising + QStringLiteral(" failed."));
    else
        SetStatusPanel(QStringLiteral("Digitizing failed. Data written is = ") + QString::number(written)
               + QStringLiteral(", Data got is = ") + QString::number(last));
    return false;
}

// The pointers belong to the open screen and are only borrowed, so a row is looked up afresh for
// each operation and not kept.
struct PercentRow {
    ParameterScreen* screen = nullptr;
    ParamComboBox* combo = nullptr;
    QString label;
    int32_t address = 0;
    QString picture;
};

// The row of an open screen; nothing for a row the program does not know (RefuseRowNotKnown).
std::optional<PercentRow> percentRow(int16_t menuNo, int16_t row, RowAccess access)
{
    PercentRow r;
    // dynamic_cast gives null for a null pointer as well as for a form of another class, so one
    // test covers both.
    r.screen = dynamic_cast<ParameterScreen*>(GetFormByIndex(menuNo, shell().identity.ModelCode));
    if (!r.screen)
        return std::nullopt;
    r.combo = r.screen->cboParameter(row);
    // The combo is tested first because the second check dereferences it. The access argument lets
    // that check tell reading from writing.
    if (!r.combo || RefuseRowNotKnown(menuNo, row, *r.combo, shell().identity.oldAmpSoftVer, access))
        return std::nullopt;
    const ParamTable& t = params().gvParamTable;
    r.label = t.at(menuNo, row, ParamColumn::Label).toText();
    r.address = int32_t(t.at(menuNo, row, ParamColumn::AddressDecNew).toNumber());
    r.picture = t.at(menuNo, row, ParamColumn::dataFormat).toText();
    return r;
}

}  // namespace

// The set-up write comes before the command, so the unit already holds the new length or test mode
// when it is told to start. True can also mean that the user stopped, so it does not prove that a
// command was sent.
bool CalibrateTdr(int32_t lDeviceID, int16_t iMode, int32_t lLengthM)
{
    try {
        const QString title = iMode == kTdrCalCableLength        ? kCableTitle
                              : iMode == kTdrCalDigitalMounting ? kMountingTitle
                                                                : QString();
        if (iMode == kTdrCalCableLength) {
            const std::optional<int64_t> mm = cableLengthMm(lLengthM, title);
            if (!mm)
                return true;  // the user stopped: no failure
            // Checked while the length is still 64 bits wide, before it is narrowed for the write:
            // 65.535 m passes and 65.536 m is refused.
            if (*mm > kTdrProceduresRegisterMax) {
                SetStatusPanel(title + QStringLiteral(": Setting of ") + title + QStringLiteral(" failed. ")
                       + QString::number(*mm) + QStringLiteral(" mm is more than the unit can hold (")
                       + QString::number(kTdrProceduresRegisterMax) + QStringLiteral(" mm); nothing was written."));
                return false;
            }
            if (!writeWord(lDeviceID, RegCableLength, int32_t(*mm))) {
                SetStatusPanel(title + QStringLiteral(": Setting of ") + title + QStringLiteral(" failed."));
                return false;
            }
        } else if (iMode == kTdrCalDigitalMounting) {
            const std::optional<int32_t> testMode = tdrReadWord(lDeviceID, RegTestMode);
            if (!testMode) {
                SetStatusPanel(QStringLiteral("Reading of Test Mode failed."));
                return false;
            }
            // Only bit 2 is added: a test mode of 3 is written as 7.
            if (!writeWord(lDeviceID, RegTestMode, *testMode | (1 << kTestModeDigitalCalBit))) {
                SetStatusPanel(title + QStringLiteral(": Setting of bit 2 failed."));
                return false;
            }
        }
        WaitMs(kCommandDelayMs);
        const int32_t command = iMode == kTdrCalDigitalMounting ? kMapCmdDigitalCalMounting : kMapCmdCableCalibration;
        // The command replaces the whole word, unlike digitising, which adds its bit to the word
        // read. If this write fails, the set-up value written before stays in the unit.
        if (!writeWord(lDeviceID, kMapCommand, command)) {
            SetStatusPanel(title + QStringLiteral(" failed."));
            return false;
        }
        SetStatusPanel(title + QStringLiteral(" was successful."));
        return true;
    } catch (...) {
        return false;
    }
}

// Catching here makes the stack unwind, so the scope objects in digitize() have run before false
// is returned.
bool DigitizeTdr()
{
    try {
        return digitize();
    } catch (...) {
        return false;  // the unit was put back running by the scope guard
    }
}

// A count of 625 gives 50 %, and 1563 gives -25.04 %, since counts above 1250 go below zero.
double PercentFromCount(int32_t count)
{
    return double(kPercentFullCount - count) / double(kPercentFullCount) * 100.0;
}

std::optional<int32_t> CountFromPercent(float percent)
{
    // 1 % is 1237.5 and becomes 1238, while 3 % is 1212.5 and becomes 1212. The rounding means
    // that the count 1238 converts back to 0.96 %, not 1 %.
    const double count = RoundHalfEven(double(kPercentFullCount) - double(percent) * kPercentFullCount / 100.0);
    // Tested before the cast, because converting a NaN or an out-of-range double to an integer is
    // undefined.
    if (!std::isfinite(count) || count < 0 || count > kTdrProceduresRegisterMax)
        return std::nullopt;
    return int32_t(count);
}

bool ReadPercentParameter(int16_t iMenuNo, int16_t iRow)
{
    try {
        const std::optional<PercentRow> row = percentRow(iMenuNo, iRow, RowAccess::Read);
        if (!row)
            return false;
        // Lives until the function returns, so it spans the device read and the later uses of the
        // borrowed screen and combo.
        ScreenInUse use(*row->screen);
        const std::optional<int32_t> count = tdrReadWord(shell().glDeviceID, row->address);
        if (!count) {
            ShowNoValue(iMenuNo, iRow, *row->combo);
            row->combo->setBackColor(kRowFailed);
            SetStatusPanel(QStringLiteral("Reading of ") + row->label + QStringLiteral(" failed."));
            return false;
        }
        // The row's conversion shows the percentage; columns 11 and 12 hold the count.
        int32_t value = *count;
        const bool shown = ParameterUpdate(iRow, value, iMenuNo, *row->screen);
        // The colour also depends on whether the row could show the value, but the result does
        // not: a register that was read gives true even when the row turns red.
        row->combo->setBackColor(shown ? kRowOk : kRowFailed);
        SetStatusPanel(QStringLiteral("Reading of ") + row->label + QStringLiteral(" was successful."));
        return true;
    } catch (...) {
        return false;
    }
}

bool ChangePercentParameter(int16_t iMenuNo, int16_t iRow, float sngPercent)
{
    try {
        const std::optional<PercentRow> row = percentRow(iMenuNo, iRow, RowAccess::Write);
        if (!row)
            return false;
        ScreenInUse use(*row->screen);
        // Converted before anything is sent, so a refused percentage leaves the register
        // untouched.
        const std::optional<int32_t> count = CountFromPercent(sngPercent);
        if (!count) {
            row->combo->setBackColor(kRowFailed);
            SetStatusPanel(QStringLiteral("Changing of ") + row->label + QStringLiteral(" failed. ")
                   + FormatGeneral(double(sngPercent)) + QStringLiteral(" % is outside what the unit can hold; nothing was written."));
            return false;
        }
        if (!writeWord(shell().glDeviceID, row->address, *count)) {
            SetStatusPanel(QStringLiteral("Changing of ") + row->label + QStringLiteral(" failed."));
            row->combo->setBackColor(kRowFailed);
            return false;
        }
        SetStatusPanel(QStringLiteral("Changing of ") + row->label + QStringLiteral(" was successful."));
        row->combo->setBackColor(kRowOk);
        // The row is refreshed from the count just written, without reading the unit again. The
        // outcome of that update changes neither the colour nor the result, which report the write
        // alone.
        int32_t value = *count;
        ParameterUpdate(iRow, value, iMenuNo, *row->screen);
        return true;
    } catch (...) {
        return false;
    }
}

bool GetSmartTdrFlag()
{
    return shell().identity.gbSmartTdr;
}

}  // namespace vz
