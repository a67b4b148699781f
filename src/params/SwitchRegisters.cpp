/*
 * Changes and reads single bits of a unit's registers, runs the two switch calibrations and
 * supplies the application and span choices for a model. Single-register reads go through
 * readWord, which tells a failed read apart from any register value. A calibration writes its
 * command once, then polls a status register about once a second until the unit reports an outcome
 * or the polls run out. Progress and results go to the status panel, while the last bit and
 * ProbeCal value stay in SwitchState for the getters. ReadRegisterBit addresses the unit it is
 * given; the other register operations address shell().glDeviceID.
 */
#include "params/SwitchRegisters.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "params/ParamState.h"
#include "params/RegisterMap.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"
#include "core/ShellState.h"

#include <optional>

namespace vz {

namespace {

constexpr int16_t kSwitchRegistersTries = 3;
constexpr int32_t kSwitchRegistersSecondMs = 1000;
// The text counts down the polls left, so 11 polls show 10 to 0.
constexpr int kCalMountingPolls = 11;
constexpr int kProbeCalPolls = 30;
constexpr int32_t kAcousticSwitchModel = 26;
// The wait loop includes 0, so these starting numbers give 41, 11 and 5 one-second waits.
constexpr int kCountdownAcoustic = 40;
constexpr int kCountdownRemote = 10;
constexpr int kCountdownIntegral = 4;
constexpr float kSwitchListsVersion = 740;


// A bit number outside 0 to 15 gives false instead of an invalid shift, so callers may pass -1.
bool bitSet(int32_t word, int bit)
{
    return bit >= 0 && bit < 16 && ((word >> bit) & 1) != 0;
}

// Empty means that the read failed or the reply was too short; 0 is a valid register value and
// must not be taken for failure.
std::optional<int32_t> readWord(int32_t deviceId, int32_t address)
{
    if (!ReadRegistersRetry(deviceId, address, 1, kSwitchRegistersTries, GetRetryWait()))
        return std::nullopt;
    const QByteArray& rx = core().gbyRxBuf;
    // The value sits in bytes 3 and 4, so a shorter reply cannot be indexed.
    if (rx.size() < 5)
        return std::nullopt;
    // The casts stop a byte of 0x80 or more from being sign-extended where char is signed.
    return MakeWord(uint8_t(rx[3]), uint8_t(rx[4]));
}

int32_t deviceInUse()
{
    return shell().glDeviceID;
}

// The calibration command; false (after the text and a second's wait) when it failed.
bool sendCalibrate(int32_t commandRegister)
{
    if (WriteRegisterRetry(deviceInUse(), commandRegister, CmdSwitchCalibration, kSwitchRegistersTries, GetRetryWait()))
        return true;
    SetStatusPanel(QStringLiteral("Calibration: Send calibrate data failed."));
    WaitMs(kSwitchRegistersSecondMs);
    return false;
}

const QString kBusyText = QStringLiteral("Calibration: Calibration Data = ") + QString::number(kSwitchCalBusy);

QString pollText(int remaining)
{
    return QStringLiteral("Reading calibration status, time remain: ") + QString::number(remaining)
           + QStringLiteral(" seconds...");
}

// Sends the command, waits out a fixed countdown, then polls. Only a word with bit 13 clear and
// bit 11 set counts as success: 0x0800 succeeds, 0x2800 is an error.
bool calMounting(int32_t modelCode, int32_t commandRegister, int32_t statusRegister)
{
    if (!sendCalibrate(commandRegister))
        return false;
    // The model is tested first, so model 26 gets the long countdown even when the unit is a
    // remote switch.
    const int n = modelCode == kAcousticSwitchModel ? kCountdownAcoustic
                  : GetIsRemoteSwitch()           ? kCountdownRemote
                                                  : kCountdownIntegral;
    for (int k = n; k >= 0; --k) {
        SetStatusPanel(QStringLiteral("Calibrating, time remain: ") + QString::number(k) + QStringLiteral(" seconds..."));
        WaitMs(kSwitchRegistersSecondMs);
    }
    bool result = false;
    for (int j = 0; j < kCalMountingPolls; ++j) {
        const bool lastPoll = j == kCalMountingPolls - 1;
        SetStatusPanel(pollText(kCalMountingPolls - 1 - j));
        const std::optional<int32_t> word = readWord(deviceInUse(), statusRegister);
        bool done = false;
        if (!word) {
            // A failed read uses up one poll but does not end the procedure; the failure is shown
            // only when no poll is left.
            if (lastPoll)
                SetStatusPanel(QStringLiteral("Calibration Finished : Reading of Calibration status failed."));
        } else if (*word == kSwitchCalBusy) {
            if (lastPoll)
                SetStatusPanel(kBusyText);
        } else if (bitSet(*word, kSwitchCalDoneBit)) {
            // Bit 13 means an error here but success in probeCalibration. The error does not end
            // the loop, so a later poll can still find success.
            SetStatusPanel(QStringLiteral("Error during CalMounting."));
        } else {
            result = bitSet(*word, kSwitchCalMountOkBit);
            if (result) {
                SetStatusPanel(QStringLiteral("CalMounting was successful."));
                done = true;
            } else if (lastPoll) {
                SetStatusPanel(QStringLiteral("CalMounting failed. Bit B = 0"));
            }
        }
        // Waiting before the break keeps the success text on the panel for a second.
        WaitMs(kSwitchRegistersSecondMs);
        if (done)
            break;
    }
    return result;
}

// Unlike calMounting, this has no countdown, and the first word other than busy decides the
// result: bit 13 set is success, anything else is failure. Failed reads and busy words are polled
// again, up to 30 times.
bool probeCalibration(int32_t commandRegister, int32_t statusRegister)
{
    if (!sendCalibrate(commandRegister))
        return false;
    for (int i = 0; i < kProbeCalPolls; ++i) {
        const bool lastPoll = i == kProbeCalPolls - 1;
        SetStatusPanel(pollText(kProbeCalPolls - 1 - i));
        const std::optional<int32_t> word = readWord(deviceInUse(), statusRegister);
        if (!word) {
            if (lastPoll)
                SetStatusPanel(QStringLiteral("Calibration: Reading of Calibration status failed."));
        } else if (*word == kSwitchCalBusy) {
            if (lastPoll)
                SetStatusPanel(kBusyText);
        } else {
            const bool ok = bitSet(*word, kSwitchCalDoneBit);
            SetStatusPanel(ok ? QStringLiteral("Calibration was successful.") : QStringLiteral("Calibration: Bit D is = 0; "));
            WaitMs(kSwitchRegistersSecondMs);
            return ok;
        }
        WaitMs(kSwitchRegistersSecondMs);
    }
    return false;
}

}  // namespace

SwitchState& SwitchState::instance()
{
    static SwitchState state;
    return state;
}

void SwitchState::reset()
{
    // Assigns over the one instance, so references already taken from instance() stay valid and
    // see the defaults.
    instance() = SwitchState{};
}

// Reads the register, changes one bit and writes the whole word back, so the other 15 bits keep
// the values just read. With word 0x0013, bitNo 4 and bitValue 0, it writes 0x0003.
bool WriteRegisterBit(int32_t /*deviceId*/, int32_t reg, int16_t bitValue, int16_t bitNo, const QString& name,
                      int16_t guardBit, int16_t guardValue)
{
    try {
        const std::optional<int32_t> word = readWord(deviceInUse(), reg);
        if (!word) {
            SetStatusPanel(QStringLiteral("Reading of ") + name + QStringLiteral(" failed."));
            return false;
        }
        // A negative guardBit turns the check off.
        if (guardBit >= 0) {
            const int guard = bitSet(*word, guardBit) ? 1 : 0;
            if (guard != guardValue) {
                SetStatusPanel(QStringLiteral("Skip writting because Bit ") + QString::number(guardBit, 16).toUpper()
                       + QStringLiteral(" is not <> ") + QString::number(guardValue) + QStringLiteral("."));
                // A guard mismatch returns true although nothing was written; only the panel text
                // tells the two cases apart.
                return true;
            }
        }
        int32_t value = *word;
        // With bitNo outside 0 to 15 the word is written back unchanged.
        if (bitNo >= 0 && bitNo < 16) {
            // The last decimal digit decides: 1, 11 and -1 set the bit, while 0, 2 and 10 clear
            // it.
            const bool one = QString::number(bitValue).endsWith(QLatin1Char('1'));
            value = one ? (value | (1 << bitNo)) : (value & ~(1 << bitNo));
        }
        if (!WriteRegisterRetry(deviceInUse(), reg, value, kSwitchRegistersTries, GetRetryWait())) {
            SetStatusPanel(QStringLiteral("Writing of ") + name + QStringLiteral(" failed."));
            return false;
        }
        SetStatusPanel(QStringLiteral("Writing of ") + name + QStringLiteral(" was successful."));
        return true;
    } catch (...) {
        return false;
    }
}

bool ReadRegisterBit(int32_t deviceId, int32_t reg, int16_t bitNo, const QString& name)
{
    SwitchState& s = SwitchState::instance();
    // Cleared before the read, so after a failure GetBitRead gives -1 and not the bit of an
    // earlier call.
    s.giBitRead = -1;
    try {
        SetStatusPanel(QStringLiteral("Reading ") + name + QStringLiteral("..."));
        const std::optional<int32_t> word = readWord(deviceId, reg);
        if (!word) {
            SetStatusPanel(QStringLiteral("Reading of ") + name + QStringLiteral(" failed."));
            return false;
        }
        s.giBitRead = bitSet(*word, bitNo) ? 1 : 0;
        SetStatusPanel(QStringLiteral("Reading of ") + name + QStringLiteral(" was successful."));
        return true;
    } catch (...) {
        return false;
    }
}

int16_t GetBitRead()
{
    return SwitchState::instance().giBitRead;
}

bool RunCalMounting(int32_t /*deviceId*/, int32_t modelCode, int32_t commandRegister, int32_t statusRegister,
                    int16_t /*blRemote*/)
{
    try {
        return calMounting(modelCode, commandRegister, statusRegister);
    } catch (...) {
        WaitMs(kSwitchRegistersSecondMs);
        return false;
    }
}

bool RunProbeCalibration(int32_t /*deviceId*/, int32_t commandRegister, int32_t statusRegister)
{
    try {
        return probeCalibration(commandRegister, statusRegister);
    } catch (...) {
        WaitMs(kSwitchRegistersSecondMs);
        return false;
    }
}

// Reads register 28, or 428 on a remote switch. A failed read returns and stores -1; an exception
// returns -1000, which is not stored.
int32_t ReadProbeCal()
{
    SwitchState& s = SwitchState::instance();
    s.glProbeCalRead = -1;
    try {
        const std::optional<int32_t> word =
            readWord(deviceInUse(), SwitchSensorRegister(RegProbeCal, GetIsRemoteSwitch()));
        if (word) {
            s.glProbeCalRead = *word;
            SetStatusPanel(QStringLiteral("Reading of ProbeCal was successful."));
        } else {
            SetStatusPanel(QStringLiteral("Reading of ProbeCal was failed."));
        }
        return s.glProbeCalRead;
    } catch (...) {
        return -1000;
    }
}

// Reads register 32, or 432 on a remote switch, and stores nothing. A failed read returns 0, the
// same as a register holding 0; -1000 marks an exception.
int32_t ReadFactProbeCal()
{
    try {
        const std::optional<int32_t> word =
            readWord(deviceInUse(), SwitchSensorRegister(RegFactProbeCal, GetIsRemoteSwitch()));
        if (!word) {
            SetStatusPanel(QStringLiteral("Reading of FactProbeCal was failed."));
            return 0;
        }
        SetStatusPanel(QStringLiteral("Reading of FactProbeCal was successful."));
        return *word;
    } catch (...) {
        return -1000;
    }
}

int32_t GetProbeCal()
{
    return SwitchState::instance().glProbeCalRead;
}

QStringList GetAppTypeList(int32_t modelCode, float ampVersion)
{
    const QStringList common{QStringLiteral("Alignment"), QStringLiteral("BlockChute"), QStringLiteral("BoomProtect")};
    // Version 740 itself already counts as new.
    const bool newAmp = ampVersion >= kSwitchListsVersion;
    switch (modelCode) {
    case 21:
        return {QStringLiteral("Dielect 0-5"), QStringLiteral("Dielect 0-10"), QStringLiteral("Dielect 10-50"),
                QStringLiteral("Dielect >50")};
    case 24:
    case 25:
        return newAmp ? common + QStringList{QStringLiteral("Switch"), QStringLiteral("Density")}
                      : common + QStringList{QStringLiteral("Other")};
    case 26:
        // Model 26 swaps "Other" for "Switch" on a new amplifier but, unlike models 24 and 25,
        // gets no "Density".
        return common + QStringList{newAmp ? QStringLiteral("Switch") : QStringLiteral("Other")};
    default:
        return {QStringLiteral("N/A")};
    }
}

QStringList GetSpanList(int32_t modelCode)
{
    QStringList spans;
    for (int k = 0; k <= 5; ++k)
        spans.append(QStringLiteral("Span ") + QString::number(k));
    if (modelCode == 21)
        return spans;
    if (modelCode >= 22 && modelCode <= 25)
        return {QStringLiteral("0 - 3800")};
    // The three extra choices follow the six numbered spans, at indexes 6 to 8.
    if (modelCode == 26)
        return spans + QStringList{QStringLiteral("0 - 200"), QStringLiteral("AutoSpan"), QStringLiteral("Manual")};
    return {QStringLiteral("N/A")};
}

}  // namespace vz
