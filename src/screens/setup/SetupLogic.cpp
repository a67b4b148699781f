#include "screens/setup/SetupLogic.h"

#include "core/EntryFilters.h"
#include "db/ReferenceData.h"
#include "shell/ShellState.h"

#include <cmath>

namespace vz {

namespace {
SetupState g_setupState;
}

SetupState& SetupState::instance()
{
    return g_setupState;
}

void SetupState::reset()
{
    g_setupState = SetupState{};
}

bool IsSwitchModel(int32_t modelCode)
{
    return modelCode >= 20 && modelCode <= 26;
}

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
    return ok ? float(v) : 0.0f;
}

namespace {
QString Version2(float v)
{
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
    plan.value = buttonTag.trimmed().toInt();
    if (index == 0) {
        const bool smart = smartTdr && modelCode == 11;
        plan.cycles = smart ? 6 : 2;
        plan.secondsPerCycle = smart ? 10 : 7;
    }
    return plan;
}

QString RestartWaitText(int cycle, int count, int secondsPerCycle)
{
    return QStringLiteral("Waiting for the unit to restart, time used: ") + QString::number(cycle * secondsPerCycle + count)
           + QStringLiteral("s");
}

bool InfoSensorRowsHidden(int32_t modelCode, bool remoteSwitch)
{
    const bool localSwitch = modelCode >= 21 && modelCode <= 26 && !remoteSwitch;
    return localSwitch || modelCode == 11 || modelCode == 5 || modelCode == 3;
}

TrackRoles TrackRolesFor(int32_t modelCode)
{
    TrackRoles roles;
    if (modelCode == 0) {
        roles.rowB = 16;
        roles.rowA = 11;
        roles.pairFirst = 15;
    } else if (modelCode == 2 || modelCode == 11) {
        roles.rowA = 11;
    }
    return roles;
}

std::optional<BlockPlan> TrackFirstBlock(int32_t modelCode, bool oldAmpSoftVer)
{
    if (modelCode >= 20 && modelCode <= 25)
        return std::nullopt;
    const int32_t usual = oldAmpSoftVer ? 348 : 432;
    switch (modelCode) {
    case 0:
        return BlockPlan{39, 11, usual, 0};
    case 2:
        return BlockPlan{39, 13, usual, 0};
    case 11:
        return BlockPlan{14, 14, 429, 0};
    case 19:
        return BlockPlan{53, 14, 418, 0};
    default:
        return BlockPlan{17, 12, usual, 0};
    }
}

bool TrackRowAApplies(float softVersion)
{
    return softVersion >= 306.0f;
}

bool TrackRowBApplies(float softVersion, int32_t brandCode)
{
    return !(softVersion < 391.0f && (softVersion < 390.0f || brandCode != 0));
}

QStringList TrackRow3List(int32_t modelCode)
{
    switch (modelCode) {
    case 22:
        return {QStringLiteral("Solid"), QStringLiteral("Liquid")};
    case 23:
        return {QStringLiteral("1 Probe"), QStringLiteral("2 Probes")};
    case 21:
    case 24:
    case 25:
        return {QStringLiteral("1"), QStringLiteral("2")};
    default:
        return {QString(), QString()};
    }
}

void SetupKeyPress(int16_t& KeyAscii)
{
    switch (KeyAscii) {
    case 13:
        SendKeysSafe(QStringLiteral("{TAB}"), false);
        KeyAscii = 0;
        return;
    case 8:
    case 46:
        return;
    case 44:
        KeyAscii = 46;
        return;
    default:
        if (KeyAscii < '0' || KeyAscii > '9')
            KeyAscii = 0;
    }
}

// ---- Bit words

BitEditorDef AdvFilterEditorDef(bool modeCntrl)
{
    static const char* const kAdv[16] = {"Noise:",         "Fill:",          "Empty:",          "MapHold:",
                                         "Recov:",         "WinCtrl:",       "SearchCtrl:",     "MapAutoSetGain:",
                                         "MapDelWidth:",   "DisGainLimit:",  "RecoverMaxFill:", "NoiseOverRide:",
                                         "AdvanceSearch:", "EchoSizeCtrl:",  "EchoElimWidthCtrl:", "LowLevelESizeCtrl:"};
    static const char* const kMode[13] = {"PeakDetectMode:", "RisingEdgeDetMode:", "DigitizedBiasOutOn:", "Reserved:",
                                          "PLLComp:",        "ShowPLL:",           "SkipPLL_AutoTrim:",   "LowPowerMode:",
                                          "CapCheck:",       "CloseDistCorr600:",  "CableEnd:",           "TrackBias:",
                                          "DistCalmounting:"};
    BitEditorDef def;
    def.caption = modeCntrl ? QStringLiteral("Mode Control Switches") : QStringLiteral("Advance Filter Switches");
    def.statusPrefix = QStringLiteral("AdvFilter = ");
    for (int i = 0; i < 16; ++i) {
        BitSwitch s;
        s.bit = i;
        s.entry0 = QStringLiteral("Disabled");
        s.entry1 = QStringLiteral("Enabled");
        if (!modeCntrl) {
            s.label = QString::fromLatin1(kAdv[i]);
        } else if (i < 13) {
            s.label = QString::fromLatin1(kMode[i]);
        } else {
            s.label = QStringLiteral("Reserved");
            s.hidden = true;
        }
        s.locked = s.label.startsWith(QStringLiteral("Reserved"));
        def.switches.push_back(s);
    }
    def.switches[7].tooltip = QStringLiteral("Set the start gain after map.");
    def.switches[8].tooltip = QStringLiteral("Use the delete by with function.");
    def.switches[9].tooltip = QStringLiteral("Allow the slope to continue to max gian.");
    def.switches[11].tooltip = QStringLiteral("Noise Overide Switch. Gain will be not limited by Noise check.");
    def.switches[15].tooltip = QStringLiteral(
        "If there is an echo after low level, which has Dist > D1 and Size > 2V, then it will use this as the size to "
        "trim the recover down.");
    return def;
}

BitEditorDef PumpDirFlagsDef()
{
    const QString empt = QStringLiteral("Emptying"), fill = QStringLiteral("Filling");
    const QString off = QStringLiteral("Off"), on = QStringLiteral("On");
    BitEditorDef def;
    def.caption = QStringLiteral("Pump - Dir Flags");
    def.statusPrefix = QStringLiteral("DirFlags = ");
    def.switches = {{0, QStringLiteral("Expected:"), empt, fill, false, false, {}},
                    {1, QStringLiteral("Observed:"), empt, fill, false, false, {}},
                    {3, QStringLiteral("Override:"), off, on, false, false, {}},
                    {4, QStringLiteral("InverseDisp:"), off, on, false, false, {}}};
    return def;
}

BitEditorDef PumpAdvCtrlsDef()
{
    const QString off = QStringLiteral("Off"), on = QStringLiteral("On");
    const QString normal = QStringLiteral("NormalMode"), sim = QStringLiteral("SimMode");
    BitEditorDef def;
    def.caption = QStringLiteral("Pump - Adv Controls");
    def.statusPrefix = QStringLiteral("DirFlags = ");
    def.switches = {{0, QStringLiteral("AdvDampCtrl:"), off, on, false, false, {}},
                    {1, QStringLiteral("ChkDirCtrl:"), off, on, false, false, {}},
                    {2, QStringLiteral("StdyMode:"), off, on, false, false, {}},
                    {3, QStringLiteral("CmpDis:"), normal, sim, false, false, {}},
                    {4, QStringLiteral("SimMode:"), normal, sim, false, false, {}},
                    {5, QStringLiteral("SimDir:"), QStringLiteral("NoChange"), QStringLiteral("Change"), false, false, {}},
                    {6, QStringLiteral("SimFill:"), QStringLiteral("Empty"), on, false, false, {}}};
    return def;
}

std::vector<int> SwitchStatesOf(const BitEditorDef& def, int64_t word)
{
    std::vector<int> states(def.switches.size(), 0);
    if (word < 0 || word > 65535)
        return states;
    for (size_t i = 0; i < def.switches.size(); ++i)
        states[i] = (word >> def.switches[i].bit) & 1 ? 1 : 0;
    return states;
}

int64_t WordOfSwitches(const BitEditorDef& def, const std::vector<int>& states)
{
    int64_t word = 0;
    for (size_t i = 0; i < def.switches.size() && i < states.size(); ++i) {
        if (states[i] == 1)
            word += int64_t(1) << def.switches[i].bit;
    }
    return word;
}

BitWordEdit::BitWordEdit(BitEditorDef def, int64_t word)
    : def_(std::move(def))
    , word_(word)
    , kept_(SwitchStatesOf(def_, word))
{
}

int BitWordEdit::change(size_t index, const QString& text)
{
    if (index >= def_.switches.size())
        return 0;
    const BitSwitch& s = def_.switches[index];
    int shown;
    if (text == s.entry0)
        shown = 0;
    else if (text == s.entry1)
        shown = 1;
    else
        return kept_[index];  // neither entry: back to the kept state
    const int64_t bit = int64_t(1) << s.bit;
    if (kept_[index] == 0 && shown == 1)
        word_ += bit;
    else if (kept_[index] == 1 && shown == 0)
        word_ -= bit;
    kept_[index] = shown;
    return shown;
}

}  // namespace vz
