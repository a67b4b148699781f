// The Transducer Set-up screen's rules: its block of Read All, its layout by model, version and
// level, its row captions, the echo mapping's registers, waits and pulses (also used by the
// Tracking screen), and the cal-mount question.

#include "screens/setup/SetupLogic.h"

#include "core/NumberFormat.h"

namespace vz {

int TxSensorNoRow(int32_t modelCode)
{
    return modelCode == 19 ? 11 : 14;
}

// Models 19, 11 and 1 have fixed plans, so row12Enabled and the software age count only for the
// rest. There the start is 265 for model 0 with old software and 447 otherwise: the conditional
// takes both tests together.
BlockPlan TxSetupBlock(int32_t modelCode, bool oldAmpSoftVer, bool row12Enabled)
{
    switch (modelCode) {
    case 19:
        return {30, 11, 434, 0};
    case 11:
        return {kTdrBlockCount, 2, kTdrBlockStart, 0};
    case 1:
        return {14, 9, 447, 0};
    default:
        break;
    }
    const int rows = row12Enabled ? 12 : 10;
    return {14, rows, modelCode == 0 && oldAmpSoftVer ? 265 : 447, 0};
}

// The order of the steps matters, as later ones override earlier ones. On model 2 with access
// level 2, sensorReset is first set by the level and then taken back by the caption branch.
TxSetupLayout TxSetupLayoutFor(int32_t modelCode, float softVersion, uint8_t accessLevel, int32_t txFrequency)
{
    TxSetupLayout l;
    if (modelCode == 11) {
        l.calMount = true;
        l.sensorResetCaption = QStringLiteral("Probe Reset");
        l.tempTrimRow = 9;
        l.percentRow1 = 2;
        l.percentRow2 = 4;
    }
    if (accessLevel >= 2) {
        l.mapFunctions = softVersion >= 307.0f && txFrequency != kSonarSeriesFrequency && modelCode != 26
            && modelCode != 1;
        l.sensorReset = true;
    }
    if (txFrequency == kSonarSeriesFrequency) {
        l.ampReset = true;
        l.sensorReset = true;
        l.sensorResetLow = true;
    }
    // Model 0 below version 578 falls through to the last branch and gets the Transducer caption.
    if ((modelCode == 0 && softVersion >= 578.0f) || modelCode == 11) {
        l.caption = QStringLiteral("Advanced Setup Menu");
    } else if (modelCode == 2) {
        l.caption = QStringLiteral("Sensor Setup Menu");
        l.sensorReset = false;
        l.mapLevelWithRead = true;
        l.heightTw = 5885;
    } else {
        l.caption = QStringLiteral("Transducer Setup Menu");
    }
    return l;
}

// The label is compared without regard to case or outer blanks. The replacement caption already
// ends in a colon, so the suffix is left out there.
QString TxRowCaption(const QString& label, const QString& suffix, int32_t modelCode, float softVersion)
{
    if (label.trimmed().toUpper() == QStringLiteral("THRESHOLD 2") && modelCode == 0 && softVersion >= 578.0f)
        return QStringLiteral("EchoSize(V):");
    return label + suffix;
}

MapRegisters MapRegistersFor(bool oldAmpSoftVer)
{
    return oldAmpSoftVer ? MapRegisters{350, 362} : MapRegisters{517, 516};
}

// A response time of 0 still waits 100 ms, and 255 gives 25600 ms.
int32_t TxSetupMapWaitMs(uint8_t responseTime)
{
    return (int32_t(responseTime) + 1) * 100;
}

bool TxSetupMapPauseAndPulse(int32_t modelCode)
{
    return modelCode != 11 && modelCode != 2;
}

// Model 2 is where the two screens differ: it pauses and pulses here but not in
// TxSetupMapPauseAndPulse.
bool TrackMapPauseAndPulse(int32_t modelCode)
{
    return modelCode != 11;
}

bool MapButtonEnabled(bool flag, float softVersion)
{
    return flag && softVersion >= 307.0f;
}

// The interval never drops below two seconds: 20 gives 2000 ms and 21 gives 2100 ms.
int MapTimerIntervalMs(uint8_t responseTime)
{
    return responseTime > 20 ? int(responseTime) * 100 : 2000;
}

// Puts the two captions with their formatted values on separate lines, then the question and the
// meaning of Yes, No and Cancel; the labels name the rows that No lets the user modify.
QString CalMountQuestion(const QString& caption0, float start, const QString& caption1, float end,
                         const QString& format, const QString& label0, const QString& label1)
{
    const QString crLf = QStringLiteral("\r\n");
    return caption0 + QStringLiteral(" ") + FormatPicture(double(start), format) + crLf + caption1
        + QStringLiteral(" ") + FormatPicture(double(end), format) + crLf + crLf
        + QStringLiteral("Do you want to continue Calmounting?") + crLf + crLf
        + QStringLiteral("Select 'Yes' to Continue Calmounting, Select 'No' to Modify ") + label0
        + QStringLiteral(" and ") + label1 + QStringLiteral(", Select 'Cancel' to Stop Calmounting.") + crLf;
}

}  // namespace vz
