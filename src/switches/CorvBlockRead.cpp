// The switch window's one-pass block read: the amplifier block and, on a remote unit, the
// sensor block, one raw value per shown row, the span and ProbeCal values and the lamps.

#include "switches/CorvSetupLogic.h"
#include "switches/CorvCommon.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/RegisterAccess.h"
#include "core/Timing.h"
#include "params/ParamState.h"
#include "params/SwitchRegisters.h"

#include <cstdlib>

namespace vz::sw {

using namespace corv;

// ---- Block read

bool CorvSetupLogic::blockRdData()
{
    ShellState& sh = shell();
    const bool remote = isRemote();
    const int32_t model = sh.identity.ModelCode;
    bool result = true;
    QString failText;
    try {
        startBlockRead(remote);
        const BlockRead read = readBlocks(remote, model, failText);
        if (read == BlockRead::Gone)
            return false;
        result = read == BlockRead::Read;
        if (result) {
            const bool spanIsCal = (remote && sensorVersion() > 127.0 && model != 21) || model == 26;
            sh.ProbeCal = spanIsCal ? lSpan_ : lProbeCalRaw_;
        }
        registerHeld_ = lRawValue_;
        for (int n = 0; n < kRawRows; ++n) {
            setValues(n, lRawValue_[size_t(n)], lRawValue_[size_t(n)]);
            if (lRawValue_[size_t(n)] < 0)
                combo(n).setBackColor(kRed);
        }
    } catch (const SwitchDataError& e) {
        ShowStatusWithPrefix(QStringLiteral("blockRdData"), 0, e.text());
        for (int n = 0; n < kRawRows; ++n)
            if (shown(n))
                combo(n).setBackColor(kRed);
        setLampFill(kLampRed);
        return false;
    }
    if (!PlotData())
        result = false;
    if (unloaded_)
        return false;
    if (!result) {
        setLampFill(kLampRed);
        if (!failText.isEmpty())
            SetStatusPanel(failText);
    } else {
        SetStatusPanel(followUpError_.isEmpty() ? QStringLiteral("Reading of data was successful.") : followUpError_);
    }
    return result;
}

// No raw value yet, the shown rows waiting, the lamp white.
void CorvSetupLogic::startBlockRead(bool remote)
{
    lRawValue_.fill(-1);
    registerHeld_.fill(-1);
    followUpError_.clear();
    for (int n = 0; n < kRawRows; ++n) {
        combo(n).setTag(QString());
        if (shown(n))
            combo(n).setBackColor(kWaiting);
    }
    setLampFill(kLampWhite);
    SetStatusPanel(remote ? QStringLiteral("Reading Amp data...") : QStringLiteral("Reading data..."));
}

// The amplifier block, then the sensor block of a remote unit or the status of a smart one.
CorvSetupLogic::BlockRead CorvSetupLogic::readBlocks(bool remote, int32_t model, QString& failText)
{
    const bool ampRead = ReadRegistersRetry(shell().glDeviceID, kAmpBlockStart, kAmpBlockCount, 2, GetRetryWait());
    if (unloaded_)
        return BlockRead::Gone;
    if (!ampRead) {
        failText = remote ? QStringLiteral("Reading of Amp data failed.") : QStringLiteral("Reading of data failed.");
        SetStatusPanel(failText);
        return BlockRead::Failed;
    }
    const QByteArray amp = core().gbyRxBuf.mid(3, 2 * kAmpBlockCount);
    takeAmpBlock(amp, model);
    if (remote)
        return readSensorBlock(model, true, failText);
    ShellState& sh = shell();
    lProbeCalRaw_ = AmpBlockWord(amp, 28);
    sh.FactProbeCal = AmpBlockWord(amp, 32);
    const QString bits = Dec2Bin16(AmpBlockValue(amp, 61));
    setSw4Smart(bits);
    blStatusLo_ = bits.at(bits.size() - 4) != QLatin1Char('1');
    if (model == 26)
        return readSensorBlock(model, false, failText);
    return BlockRead::Read;
}

// The span, the shown rows' amplifier registers and, from version 740 on a cleaning model, the
// cleaning words.
void CorvSetupLogic::takeAmpBlock(const QByteArray& amp, int32_t model)
{
    const int32_t r12 = AmpBlockWord(amp, 12);
    const int32_t r13 = AmpBlockWord(amp, 13);
    lSpan_ = std::abs(r12 - r13);
    lEmptyDist_ = r12;
    for (int n = 0; n < kRawRows; ++n) {
        if (!shown(n))
            continue;
        const int32_t address = rowAddress(n);
        // The acoustic-wave switch keeps its mode flags in the whole register 55, which its
        // single read and its write take, not in byte 55 of the byte numbering.
        if (model == 26 && rowIs(n, SwitchRow::AutoManual))
            lRawValue_[size_t(n)] = AmpBlockWord(amp, address);
        else if (address < 400)
            lRawValue_[size_t(n)] = AmpBlockValue(amp, address);
    }
    if (ampVersion() >= 740.0f && IsCleaningModel(model)) {
        // The cleaning words come from the registers the rows write (the cleaning time from 40,
        // where it is written, so that a written time reads back).
        const int regs[] = {rowAddress(5), rowAddress(8), rowAddress(9)};
        for (int k = 0; k < 3; ++k)
            if (regs[k] >= kAmpBlockStart && regs[k] < kAmpBlockStart + kAmpBlockCount)
                lCleanValue_[size_t(k)] = AmpBlockWord(amp, regs[k]);
    }
}

// The sensor block. A remote unit's: its ProbeCal values and the shown rows' sensor registers.
// The acoustic-wave switch keeps its logged levels and temperatures in the sensor numbering even
// as a smart unit: those rows are read from the sensor block too (when one is shown), so that
// they show, and a saved record holds, what the unit holds.
CorvSetupLogic::BlockRead CorvSetupLogic::readSensorBlock(int32_t model, bool remote, QString& failText)
{
    if (!remote) {
        bool any = false;
        for (int n = 0; n < kRawRows && !any; ++n)
            any = shown(n) && rowAddress(n) >= 400;
        if (!any)
            return BlockRead::Read;
    }
    ShellState& sh = shell();
    if (remote)
        SetStatusPanel(QStringLiteral("Reading Sensor data..."));
    const int32_t start = SensorBlockStart(model);
    const bool sensorRead = ReadRegistersRetry(sh.glDeviceID, start, kSensorBlockCount, 2, GetRetryWait());
    if (unloaded_)
        return BlockRead::Gone;
    if (!sensorRead) {
        failText = QStringLiteral("Reading of Sensor data failed.");
        SetStatusPanel(failText);
        return BlockRead::Failed;
    }
    const QByteArray sensor = core().gbyRxBuf.mid(3, 2 * kSensorBlockCount);
    if (remote) {
        lProbeCalRaw_ = SensorBlockValue(sensor, start, 428);
        sh.FactProbeCal = SensorBlockValue(sensor, start, 432);
    }
    for (int n = 0; n < kRawRows; ++n) {
        if (!shown(n))
            continue;
        const int32_t address = rowAddress(n);
        if (remote ? address >= 400 : address >= start && address <= 450)
            lRawValue_[size_t(n)] = SensorBlockValue(sensor, start, address);
    }
    return BlockRead::Read;
}

}  // namespace vz::sw
