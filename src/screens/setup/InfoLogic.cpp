// The Info screen's rules: where it reads its identity blocks, the transducer check, the
// firmware advice, the restart command and its wait, and which rows are shown and editable.

#include "screens/setup/SetupLogic.h"

#include "db/ReferenceData.h"

namespace vz {

// Turns model codes, versions and access levels into the Info screen's decisions, leaving the
// reads, writes and display to the caller. Versions are held times 100 and are divided only when
// put into text. The latest versions parsed from the firmware table are meant for the advice text,
// which stays empty unless one of them is higher than the unit's own. Apart from that table, each
// result depends only on the arguments.
InfoBlockPlan InfoBlockPlanFor(int32_t modelCode, float softVersion, bool oldAmpSoftVer)
{
    InfoBlockPlan plan;
    plan.ampStart = (softVersion < 390.0f && modelCode == 0) ? 1 : 0;
    plan.sensorStart = oldAmpSoftVer ? 256 : 401;
    plan.sensorCount = IsSwitchModel(modelCode) ? 6 : 4;
    return plan;
}

bool TransducerMismatch(int32_t modelCode, std::optional<int32_t> sensorKind)
{
    if (modelCode == 4)
        return !sensorKind || *sensorKind != 4;
    // An unread sensor kind counts as no mismatch here, unlike for model 4.
    if (modelCode == 0)
        return sensorKind && *sensorKind == 4;
    return false;
}

float LatestFirmwareVersion(int index)
{
    if (index < 0 || index >= DbState::kFirmVerRows)
        return 0.0f;
    const QVariant& cell = dbState().gvFirmVerTable[size_t(index)][2];
    bool ok = false;
    const double v = cell.toString().trimmed().toDouble(&ok);
    // Text that is not a number gives 0, which can never exceed a positive current version and so
    // brings no advice.
    return ok ? float(v) : 0.0f;
}

namespace {
QString Version2(float v)
{
    // 578 becomes "5.78".
    return QString::number(double(v) / 100.0, 'f', 2);
}
}  // namespace

QString FirmwareAdviceText(bool remoteSwitch, float softVersion, float sensorSoftVersion, float latestAmp,
                           float latestModel)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text;
    const auto sensorPart = [&] {
        return QStringLiteral("Current Sensor version is ") + Version2(sensorSoftVersion) + crlf
               + QStringLiteral("Latest Sensor version is ") + Version2(latestModel) + crlf + crlf;
    };
    // A remote switch with both versions known can get both parts, amplifier first. In every other
    // case only the sensor is compared, and a sensor version of 0 or below (-1 means unread) gives
    // no advice.
    if (remoteSwitch && softVersion > 0 && sensorSoftVersion > 0) {
        if (latestAmp > softVersion)
            text = QStringLiteral("Current Amplifer version is ") + Version2(softVersion) + crlf
                   + QStringLiteral("Latest Amplifier version is ") + Version2(latestAmp) + crlf + crlf;
        if (latestModel > sensorSoftVersion)
            text += sensorPart();
    } else if (sensorSoftVersion > 0 && latestModel > sensorSoftVersion) {
        text = sensorPart();
    }
    if (!text.isEmpty())
        text += QStringLiteral("It is recommended to upgrade the firmware to optimise performance.") + crlf + crlf;
    return text;
}

RestartPlan RestartPlanFor(int index, const QString& buttonTag, bool button1Hidden, int32_t modelCode, bool smartTdr)
{
    RestartPlan plan;
    plan.address = (button1Hidden && modelCode == 11) ? kRegMapCommand : kRegCommand;
    // A tag that is not a number gives command value 0.
    plan.value = buttonTag.trimmed().toInt();
    // Only button 0 gets a wait: 6 x 10 = 60 seconds for a smart model 11, 2 x 7 = 14 otherwise.
    // Other buttons keep zero cycles.
    if (index == 0) {
        const bool smart = smartTdr && modelCode == 11;
        plan.cycles = smart ? 6 : 2;
        plan.secondsPerCycle = smart ? 10 : 7;
    }
    return plan;
}

QString RestartWaitText(int cycle, int count, int secondsPerCycle)
{
    // Cycle 1, count 3 at 7 seconds per cycle shows 10s.
    return QStringLiteral("Waiting for the unit to restart, time used: ") + QString::number(cycle * secondsPerCycle + count)
           + QStringLiteral("s");
}

bool InfoSensorRowsHidden(int32_t modelCode, bool remoteSwitch)
{
    // Narrower than IsSwitchModel: model 20 is not counted here.
    const bool localSwitch = modelCode >= 21 && modelCode <= 26 && !remoteSwitch;
    return localSwitch || modelCode == 11 || modelCode == 5 || modelCode == 3;
}

bool InfoRowUnlocked(int row, int level, int edition)
{
    switch (row) {
    // Level 3 opens row 0 in edition 4 only; the other rows ignore the edition.
    case 0: return level >= 4 || (level == 3 && edition == 4);
    case 4: return level >= 4;
    case 3:
    case 7: return level >= 2;
    case 2:
    case 5:
    case 6: return level >= 7;
    default: return true;
    }
}

}  // namespace vz
