#include "params/DeviceProcedures.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitUndo.h"
#include "params/Pause.h"
#include "params/RegisterMap.h"
#include "platform/windows/Prompts.h"
#include "platform/windows/StatusSink.h"
#include "platform/system/Waiter.h"
#include "core/ShellState.h"

#include <exception>
#include <limits>

namespace vz {

namespace {

constexpr int16_t kTries = 3;
constexpr int32_t kNoPauseModel = 2;    // AutoTrim runs without pause and pulse on this model
constexpr int32_t kTdrModel = 11;       // mapping polls three times, every 10 s; own temperature offset
constexpr int kPolls = 500;
constexpr int32_t kPollMs = 3000;
constexpr int kTdrMapPolls = 3;
constexpr int32_t kTdrMapPollMs = 10000;
constexpr int32_t kUnpauseDelayMs = 1000;
constexpr int kBitD = 13;
constexpr int32_t kMapDone = 0;

constexpr int32_t kKelvinTenths = 2732;  // 0 degrees C in the temperature register
constexpr int32_t kSignBit = 32768;      // sign of a sign-and-magnitude offset
constexpr int32_t kMaxMagnitude = 32767;
constexpr double kTenthsMin = -400;
constexpr double kTenthsMax = 800;
constexpr double kEntryMinC = -40;
constexpr double kEntryMaxC = 80;
constexpr int kEntryBoxes = 3;
constexpr int32_t kTrimCountMin = 3200;
constexpr int32_t kTrimCountMax = 3500;
constexpr int32_t kTrimCountDefault = 3360;
constexpr double kCountsPerTenth = 1.18654;
constexpr int32_t kDefaultSettleMs = 700;



// The register just read with ReadRegisters.
int32_t registerRead()
{
    const QByteArray& rx = core().gbyRxBuf;
    return rx.size() >= 5 ? MakeWord(uint8_t(rx[3]), uint8_t(rx[4])) : 0;
}

bool readOne(int32_t deviceId, int32_t reg, int32_t waitMs, int32_t& value)
{
    if (!ReadRegistersRetry(deviceId, reg, 1, kTries, waitMs))
        return false;
    value = registerRead();
    return true;
}

// The arguments a pause and its unpause share.
struct PauseArgs {
    int32_t deviceId;
    int32_t writeWaitMs;
    int32_t readWaitMs;
    int32_t txFrequency;
    int32_t typeValue;
    int32_t softVersion;
    int32_t modelCode;

    bool pause() const
    {
        return PauseTransducer(deviceId, writeWaitMs, readWaitMs, txFrequency, typeValue, softVersion, modelCode);
    }
    bool unpause() const
    {
        return UnPauseTransducer(deviceId, writeWaitMs, readWaitMs, txFrequency, typeValue, softVersion, modelCode);
    }
};

enum class Pulse { Done, ReadFailed, WriteFailed };

// Reads the status register and writes it back + 36863. The failure message is set when the
// read failed, or the write failed or was refused (a sum above 65535 does not fit a register
// and is never sent).
Pulse pulseTransducer(const PauseArgs& a, int32_t statusRegister, QString& failure)
{
    SetStatusPanel(QStringLiteral("Pulsing transducer..."));
    int32_t v = 0;
    if (!readOne(a.deviceId, statusRegister, a.readWaitMs, v)) {
        failure = QStringLiteral("Read Pulse data failed.");
        return Pulse::ReadFailed;
    }
    const int32_t pulse = v + int32_t(kMapStatusPulseOffset);
    if (!WriteRegisterRetry(a.deviceId, statusRegister, pulse, kTries, a.writeWaitMs)) {
        failure = QStringLiteral("Write ") + QString::number(pulse) + QStringLiteral(" to pulse transducer failed.");
        return Pulse::WriteFailed;
    }
    return Pulse::Done;
}

// AutoTrim up to the end of its polls: true when the unit ended it with bit D set; false with
// gsAutoTrimMsg set otherwise.
bool runAutoTrim(const PauseArgs& a, bool pauseAndPulse, int32_t commandRegister, int32_t statusRegister)
{
    ProcedureState& st = ProcedureState::instance();
    if (pauseAndPulse && !a.pause()) {
        st.gsAutoTrimMsg = StatusPanel();
        return false;
    }
    SetStatusPanel(QStringLiteral("Setting Autotrim..."));
    // Until the unit ends AutoTrim itself, a way out clears the command.
    RegisteredUndo mode(a.deviceId, QStringLiteral("the AutoTrim command of device ") + QString::number(a.deviceId),
                        RegisterWriteBack(a.deviceId, commandRegister, kMapDone));
    if (!WriteRegisterRetry(a.deviceId, commandRegister, kMapCmdAutoTrim, kTries, a.writeWaitMs)) {
        st.gsAutoTrimMsg = QStringLiteral("Set AutoTrim failed.");
        return false;
    }
    if (pauseAndPulse && pulseTransducer(a, statusRegister, st.gsAutoTrimMsg) != Pulse::Done)
        return false;

    for (int poll = 0; poll < kPolls; ++poll) {
        const bool last = poll == kPolls - 1;
        WaitMs(kPollMs);
        SetStatusPanel(QStringLiteral("Reading Status for AutoTrim, time used: ") + QString::number(3 * (poll + 1))
               + QStringLiteral("s."));
        int32_t v = 0;
        if (!readOne(a.deviceId, commandRegister, a.readWaitMs, v)) {
            if (last) {
                st.gsAutoTrimMsg = QStringLiteral("Read AutoTrim status failed.");
                return false;
            }
            continue;
        }
        if (v == kMapCmdAutoTrim) {
            if (last) {
                st.gsAutoTrimMsg = QStringLiteral("AutoTrim Data = ") + QString::number(v);
                return false;
            }
            continue;
        }
        mode.done();
        if ((v >> kBitD) & 1)
            return true;
        st.gsAutoTrimMsg = QStringLiteral("Bit D is 0; ");
        st.gbAutoTrimBitDZero = true;
        return false;
    }
    return false;
}

// Mapping up to the end of its polls. False for the failure end; true when the polls ended,
// with result -1 when the unit reported 0.
bool runMapping(const PauseArgs& a, bool pauseAndPulse, int32_t commandRegister, int32_t statusRegister,
                int16_t& result)
{
    if (pauseAndPulse && !a.pause())
        return false;
    SetStatusPanel(QStringLiteral("Setting MapData..."));
    // Until the unit ends the mapping itself, a way out clears the command.
    RegisteredUndo mode(a.deviceId, QStringLiteral("the mapping mode of device ") + QString::number(a.deviceId),
                        RegisterWriteBack(a.deviceId, commandRegister, kMapDone));
    if (!WriteRegisterRetry(a.deviceId, commandRegister, kMapCmdMapping, kTries, a.writeWaitMs)) {
        SetStatusPanel(QStringLiteral("Set MapData failed."));
        return false;
    }
    if (pauseAndPulse) {
        // A failed pulse write does not stop the mapping; a failed read does.
        QString failure;
        if (pulseTransducer(a, statusRegister, failure) == Pulse::ReadFailed) {
            SetStatusPanel(failure);
            return false;
        }
    }

    const bool tdr = a.modelCode == kTdrModel;
    const int32_t interval = tdr ? kTdrMapPollMs : kPollMs;
    const int polls = tdr ? kTdrMapPolls : kPolls;
    SetStatusPanel(QStringLiteral("Reading Status for data mapping..."));
    for (int poll = 0; poll < polls; ++poll) {
        const bool last = poll == polls - 1;
        WaitMs(interval);
        SetStatusPanel(QStringLiteral("Reading Status for data mapping, time used: ")
               + QString::number((poll + 1) * interval / 1000) + QStringLiteral("s..."));
        int32_t v = 0;
        if (!readOne(a.deviceId, commandRegister, a.readWaitMs, v)) {
            if (last)
                SetStatusPanel(QStringLiteral("Read data mapping status failed."));
            continue;
        }
        if (v == kMapCmdMapping) {
            if (last) {
                SetStatusPanel(QStringLiteral("Mapping failed. MapData = ") + QString::number(v) + QStringLiteral("."));
                return false;
            }
            continue;
        }
        mode.done();
        if (v == kMapDone)
            result = -1;
        else
            SetStatusPanel(QStringLiteral("Mapping failed. MapData = ") + QString::number(v) + QStringLiteral("."));
        break;
    }
    return true;
}

// The temperature typed into a box: the whole entry is one number ("," or "." the decimal
// mark); an entry that is not a number is NaN, which every range check refuses.
double typedTemperature(const QString& entry)
{
    return NumericText(entry).value_or(std::numeric_limits<double>::quiet_NaN());
}

// The temperature the user types: up to three boxes while the entry is not blank and out of
// range (an entry that is not a number is out of range). The last entry, blank when cancelled.
QString askTemperature(double minC, double maxC)
{
    const QString prompt = QStringLiteral("Please enter Temperature in Centigrade (between ") + FormatGeneral(minC)
        + QStringLiteral(" and ") + FormatGeneral(maxC) + QStringLiteral(")");
    QString entry;
    for (int box = 0; box < kEntryBoxes; ++box) {
        entry = Prompts::instance().input(prompt, QStringLiteral("Temp Trim"), QStringLiteral("21"));
        if (entry.trimmed().isEmpty())
            break;
        const float value = float(typedTemperature(entry));
        if (value >= float(minC) && value <= float(maxC))
            break;
    }
    return entry;
}

QString rangeText(double minC, double maxC)
{
    return QStringLiteral("Temp trimmed must be >= ") + FormatGeneral(minC) + QStringLiteral(" and <= ")
        + FormatGeneral(maxC) + QStringLiteral(".");
}

}  // namespace

ProcedureState& ProcedureState::instance()
{
    static ProcedureState state;
    return state;
}

void ProcedureState::reset()
{
    instance() = ProcedureState{};
}

int16_t DoAutoTrim(int32_t deviceId, int32_t commandRegister, int32_t statusRegister, int32_t writeWaitMs,
                   int32_t readWaitMs, int32_t txFrequency, int32_t typeValue, int32_t softVersion,
                   int32_t modelCode)
{
    ProcedureState& st = ProcedureState::instance();
    st.gbAutoTrimBitDZero = false;
    st.gsAutoTrimMsg.clear();
    const PauseArgs a{deviceId, writeWaitMs, readWaitMs, txFrequency, typeValue, softVersion, modelCode};
    const bool pauseAndPulse = modelCode != kNoPauseModel;

    bool ended = false;
    try {
        ended = runAutoTrim(a, pauseAndPulse, commandRegister, statusRegister);
    } catch (const std::exception&) {
        ended = false;
    }

    if (!ended) {
        // Every failure after the pause makes the unit run again, whether the pause took or not.
        if (pauseAndPulse) {
            WaitMs(kUnpauseDelayMs);
            if (!a.unpause())
                st.gsAutoTrimMsg += StatusPanel();
        }
        SetStatusPanel(st.gsAutoTrimMsg);
        return 0;
    }
    if (pauseAndPulse && !a.unpause()) {
        st.gsAutoTrimMsg = StatusPanel();
        SetStatusPanel(st.gsAutoTrimMsg);
        return 0;
    }
    SetStatusPanel(QStringLiteral("AutoTrim was successful."));
    return -1;
}

bool GetAutoTrimBitDZero()
{
    return ProcedureState::instance().gbAutoTrimBitDZero;
}

int16_t DoMapData(int32_t deviceId, int32_t modelCode, int32_t commandRegister, int32_t statusRegister,
                  int32_t writeWaitMs, int32_t readWaitMs, int32_t txFrequency, int32_t typeValue,
                  int32_t softVersion, bool pauseAndPulse)
{
    const PauseArgs a{deviceId, writeWaitMs, readWaitMs, txFrequency, typeValue, softVersion, modelCode};
    int16_t result = 0;
    bool polled = false;
    try {
        polled = runMapping(a, pauseAndPulse, commandRegister, statusRegister, result);
    } catch (const std::exception&) {
        polled = false;
    }

    if (!polled) {
        const QString saved = StatusPanel();
        if (pauseAndPulse) {
            WaitMs(kUnpauseDelayMs);
            if (a.unpause())
                SetStatusPanel(saved + StatusPanel());
        }
        return 0;
    }
    if (pauseAndPulse && !a.unpause())
        return 0;
    if (result == -1)
        SetStatusPanel(QStringLiteral("MapData was successful."));
    return result;
}

bool DoTempTrimTenths(int32_t tempRegister, int32_t trimRegister, float tempC)
{
    double e = 0;  // the entered temperature in tenths of a degree
    if (tempC == kAskTemperature) {
        const QString entry = askTemperature(kEntryMinC, kEntryMaxC);
        if (entry.trimmed().isEmpty()) {
            SetStatusPanel(QStringLiteral("Temp Trim is cancelled"));
            return false;
        }
        // A typed 0 is a temperature like any other (0 degrees C is a usual calibration point);
        // an entry that is not a number is refused by the range check below.
        e = RoundHalfEven(typedTemperature(entry) * 10.0);
    } else {
        e = double(tempC * 10.0f);
    }
    // Written so that a temperature that is no number (NaN) is refused as well.
    if (!(e >= kTenthsMin && e <= kTenthsMax)) {
        SetStatusPanel(rangeText(kEntryMinC, kEntryMaxC));
        return false;
    }

    const int32_t deviceId = shell().glDeviceID;
    const int32_t waitMs = GetRetryWait();
    SetStatusPanel(QStringLiteral("Temp Trim - Setting temperature, please wait..."));
    int32_t t = 0;
    if (!readOne(deviceId, trimRegister, waitMs, t)) {
        SetStatusPanel(QStringLiteral("Set device's temperature failed."));
        return false;
    }
    SetStatusPanel(QStringLiteral("Temp Trim - Reading temperature, please wait..."));
    int32_t h = 0;
    if (!readOne(deviceId, tempRegister, waitMs, h)) {
        SetStatusPanel(QStringLiteral("Read Temperature from device failed."));
        return false;
    }
    const double m = h - kKelvinTenths;
    if (e == m) {
        SetStatusPanel(QStringLiteral("Temp entered = Temp detected."));
        return true;
    }

    double trim = 0;
    if (shell().identity.ModelCode == kTdrModel) {
        // The reading without the trim the unit holds now.
        const double u = t < kSignBit ? m - t : m + (t - kSignBit);
        trim = e >= u ? e - u : (u - e) + kSignBit;
    } else {
        trim = e - m > 0 ? e - m : (m - e) + kSignBit;
    }
    trim = RoundHalfEven(trim);
    // A magnitude above 15 bits would flip the sign bit: refused, nothing written.
    const double magnitude = trim >= kSignBit ? trim - kSignBit : trim;
    if (magnitude > kMaxMagnitude) {
        SetStatusPanel(QStringLiteral("Temp Trim failed. The offset does not fit the trim register."));
        return false;
    }

    SetStatusPanel(QStringLiteral("Temp Trim - Trimming, please wait..."));
    if (!WriteRegisterRetry(deviceId, trimRegister, int32_t(trim), kTries, waitMs)) {
        SetStatusPanel(QStringLiteral("Temp Trim failed."));
        return false;
    }
    SetStatusPanel(QStringLiteral("Temp Trim was successful."));
    return true;
}

bool DoTempTrim(int32_t tempRegister, int32_t trimRegister, double minC, double maxC)
{
    const QString entry = askTemperature(minC, maxC);
    if (entry.trimmed().isEmpty()) {
        SetStatusPanel(QStringLiteral("Temp Trim is cancelled"));
        return false;
    }
    // As in DoTempTrimTenths: a typed 0 is a temperature, an entry that is not a number is out
    // of range.
    const float value = float(typedTemperature(entry));
    if (!(value >= float(minC) && value <= float(maxC))) {
        SetStatusPanel(rangeText(minC, maxC));
        return false;
    }
    const float k = value * 10.0f + float(kKelvinTenths);

    const int32_t deviceId = shell().glDeviceID;
    const int32_t waitMs = GetRetryWait();
    SetStatusPanel(QStringLiteral("Temp Trim - Reading temperature data, please wait..."));
    int32_t c = 0;
    if (!readOne(deviceId, trimRegister, waitMs, c)) {
        SetStatusPanel(QStringLiteral("Read Temperature data from device failed."));
        return false;
    }
    auto writeDefault = [&] {
        if (WriteRegisterRetry(deviceId, trimRegister, kTrimCountDefault, kTries, waitMs))
            return true;
        SetStatusPanel(QStringLiteral("Write default temp data failed."));
        return false;
    };
    if (c < kTrimCountMin || c > kTrimCountMax) {
        if (!writeDefault())
            return false;
        WaitMs(kDefaultSettleMs);
        c = kTrimCountDefault;
    }
    SetStatusPanel(QStringLiteral("Temp Trim - Reading temperature, please wait..."));
    int32_t h = 0;
    if (!readOne(deviceId, tempRegister, waitMs, h)) {
        SetStatusPanel(QStringLiteral("Read Temperature from device failed."));
        return false;
    }

    const int32_t d = int32_t(RoundHalfEven((double(k) - h) * kCountsPerTenth));
    const int32_t n = c - d;
    if (n < kTrimCountMin || n > kTrimCountMax) {
        if (c != kTrimCountDefault && !writeDefault())
            return false;
        SetStatusPanel(QStringLiteral("Temp data written = ") + QString::number(n) + QStringLiteral(" which is not between ")
               + QString::number(kTrimCountMin) + QStringLiteral(" and ") + QString::number(kTrimCountMax)
               + QStringLiteral("."));
        return false;
    }
    SetStatusPanel(QStringLiteral("Temp Trim - Trimming, please wait..."));
    if (!WriteRegisterRetry(deviceId, trimRegister, n, kTries, waitMs)) {
        SetStatusPanel(QStringLiteral("Temp Trim failed."));
        return false;
    }
    SetStatusPanel(QStringLiteral("Temp Trim was successful."));
    return true;
}

}  // namespace vz
