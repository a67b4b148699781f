#include "screens/setup/SetupLogic.h"

#include "core/EntryFilters.h"
#include "core/NumberFormat.h"
#include "db/ReferenceData.h"
#include "core/ShellState.h"
#include "params/ParamState.h"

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

void SetupKeyPress(int16_t& KeyAscii, bool takesSign)
{
    NumberKeyPress(KeyAscii, takesSign);
}

// ---- Bit words

bool BitEditorUnlocked(int level)
{
    return level >= 2;
}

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

int64_t BitsWithoutSwitch(const BitEditorDef& def, int64_t word)
{
    if (word < 0 || word > 65535)
        return 0;
    int64_t shown = 0;
    for (const BitSwitch& s : def.switches)
        shown |= int64_t(1) << s.bit;
    return word & ~shown;
}

BitWordEdit::BitWordEdit(BitEditorDef def, int64_t word)
    : def_(std::move(def))
    , read_(word)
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

// ---- Transducer Set-up screen

int TxSensorNoRow(int32_t modelCode)
{
    return modelCode == 19 ? 11 : 14;
}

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

int32_t TxSetupMapWaitMs(uint8_t responseTime)
{
    return (int32_t(responseTime) + 1) * 100;
}

bool TxSetupMapPauseAndPulse(int32_t modelCode)
{
    return modelCode != 11 && modelCode != 2;
}

bool TrackMapPauseAndPulse(int32_t modelCode)
{
    return modelCode != 11;
}

bool MapButtonEnabled(bool flag, float softVersion)
{
    return flag && softVersion >= 307.0f;
}

int MapTimerIntervalMs(uint8_t responseTime)
{
    return responseTime > 20 ? int(responseTime) * 100 : 2000;
}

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


// ---- Factory screen

namespace {

ParamCell FactoryCell(int row, ParamColumn column)
{
    return params().gvParamTable.at(kMenuFactory, row, column);
}

void SetFactoryCell(int row, ParamColumn column, const ParamCell& value)
{
    params().gvParamTable.set(kMenuFactory, row, column, value);
}

bool FactoryRowShown(int row)
{
    return FactoryCell(row, ParamColumn::AddressDec).toNumber() > 0;
}

void ShowFactoryRow(int row)
{
    SetFactoryCell(row, ParamColumn::AddressDec, FactoryCell(row, ParamColumn::AddressDecNew));
}

void HideFactoryRow(int row)
{
    SetFactoryCell(row, ParamColumn::AddressDec, ParamCell(0));
}

const QStringList kListA{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
// The display modes of the switch amplifier (register 19), in register order.
const QStringList kDisplayModes{QStringLiteral("Sensor Value"), QStringLiteral("Freq MHz"), QStringLiteral("RawData")};

QStringList ListB(int32_t model)
{
    if (model == 24 || model == 25)
        return {QStringLiteral("0"), QStringLiteral("1")};
    return {QStringLiteral("1"), QStringLiteral("2")};
}

}  // namespace

FactoryContext FactoryContextNow()
{
    const DeviceIdentity& id = shell().identity;
    FactoryContext ctx;
    ctx.model = id.ModelCode;
    ctx.softVersion = id.SoftVersion;
    ctx.oldMap = id.oldAmpSoftVer;
    ctx.remote = GetIsRemoteSwitch();
    ctx.dual = IsDualSensorMode();
    ctx.access = shell().gbyAccessPriority;
    return ctx;
}

int FactorySensorNoRow(int32_t model, float softVersion)
{
    return model == 0 && softVersion >= 578.0f ? 16 : 15;
}

FactoryBuild PatchFactoryTable(int32_t lModelNo, const FactoryContext& ctx)
{
    FactoryBuild b;
    b.sensorNoRow = FactorySensorNoRow(lModelNo, ctx.softVersion);
    const int32_t m = lModelNo;
    if (!IsSwitchModel(m)) {
        HideFactoryRow(16);
        HideFactoryRow(17);
        b.lists.push_back({b.sensorNoRow, {}, false});
        if (ctx.dual && m == 0) {
            SetFactoryCell(b.sensorNoRow, ParamColumn::AddressDec, ParamCell(kRegSensorNo));
            b.lists.push_back({b.sensorNoRow, ListB(m), false});
        }
        if (m == 1) {
            if (ctx.access >= 6 && !ctx.oldMap)
                ShowFactoryRow(15);
            else
                HideFactoryRow(15);
        } else if (m == 11) {
            HideFactoryRow(9);
            if (ctx.access >= 4)
                ShowFactoryRow(9);
            b.lists.push_back({1, {QStringLiteral("4mm Cable"), QStringLiteral("8mm Cable")}, false});
        } else if (m == 2) {
            ShowFactoryRow(16);
        }
    } else {
        const int modeRow = ctx.remote ? 15 : 13;  // the operating-mode row
        ShowFactoryRow(modeRow);
        if (ctx.remote) {
            b.lists.push_back({13, kDisplayModes, true});
            for (int r : {16, 17, 18})
                HideFactoryRow(r);
            if (m == 21)
                b.moved = {{19, 15}, {20, 16}};
            else if (m == 22 || m == 23)
                b.moved = {{19, 16}, {20, 17}};
        } else {
            for (int r : {14, 15, 16})
                HideFactoryRow(r);
        }
        if (m == 22) {
            b.lists.push_back({modeRow, kListA, false});
            const char* const labels[4] = {"Freq Cal", "Freq Min", "Freq Max", "FactFreqCal"};
            const int rows[4] = {6, 7, 8, 11};
            for (int i = 0; i < 4; ++i)
                SetFactoryCell(rows[i], ParamColumn::Label, ParamCell(QString::fromLatin1(labels[i])));
        } else if (m == 23) {
            b.lists.push_back({modeRow, kListA, false});
        } else if (m == 24 || m == 25) {
            const char* const labels[3] = {"Noise Cal (V)", "Min Noise (V)", "Max Noise (V)"};
            for (int i = 0; i < 3; ++i) {
                SetFactoryCell(6 + i, ParamColumn::Label, ParamCell(QString::fromLatin1(labels[i])));
                SetFactoryCell(6 + i, ParamColumn::resolution, ParamCell(1638.0));
                SetFactoryCell(6 + i, ParamColumn::dataFormat, ParamCell(QStringLiteral("0.00")));
            }
            b.lists.push_back({modeRow, ListB(m), false});
            if (ctx.remote) {
                for (int r : {16, 17, 18})
                    ShowFactoryRow(r);
            } else {
                b.row13Disabled = true;
                for (int r : {14, 15, 16})
                    ShowFactoryRow(r);
            }
        } else if (m == 26) {
            b.lists.push_back({15, kListA, false});
            // The display-mode row (register 19) that the build shows on a unit that is not
            // remote: the map's three modes, as a remote unit's row 13 has them.
            if (!ctx.remote)
                b.lists.push_back({13, kDisplayModes, true});
            struct Redefined {
                int row;
                const char* label;
                int32_t reg;
            };
            static const Redefined kRows26[8] = {{16, "Freq Trim", 4004},       {17, "Filter", 4005},
                                                 {18, "ThresholdAnl(V)", 4000}, {19, "PulsePower", 4002},
                                                 {20, "PulseRate", 4003},       {21, "AdvanceFilter", 4006},
                                                 {22, "HV_Pwr(V)", 4014},       {23, "TxTestSW", 4025}};
            const ParamCell format0 = FactoryCell(0, ParamColumn::dataFormat);
            for (const Redefined& d : kRows26) {
                SetFactoryCell(d.row, ParamColumn::Label, ParamCell(QString::fromLatin1(d.label)));
                SetFactoryCell(d.row, ParamColumn::AddressDec, ParamCell(d.reg));
                SetFactoryCell(d.row, ParamColumn::AddressDecNew, ParamCell(d.reg));
                SetFactoryCell(d.row, ParamColumn::resolution, ParamCell(1.0));
                SetFactoryCell(d.row, ParamColumn::DisplayFactor, ParamCell(1.0));
                SetFactoryCell(d.row, ParamColumn::dataFormat, format0);
                SetFactoryCell(d.row, ParamColumn::LabelSuffix, ParamCell(QStringLiteral(":")));
            }
            for (int r = 18; r <= 23; ++r) {
                SetFactoryCell(r, ParamColumn::min, ParamCell(1.0));
                SetFactoryCell(r, ParamColumn::max, ParamCell(65535.0));
            }
            SetFactoryCell(18, ParamColumn::resolution, ParamCell(1240.7));
            SetFactoryCell(22, ParamColumn::resolution, ParamCell(413.25));
            SetFactoryCell(18, ParamColumn::dataFormat, ParamCell(QStringLiteral("0.000")));
            SetFactoryCell(22, ParamColumn::dataFormat, ParamCell(QStringLiteral("0.000")));
            SetFactoryCell(16, ParamColumn::min, ParamCell(1.0));
            SetFactoryCell(16, ParamColumn::max, ParamCell(4095.0));
            SetFactoryCell(17, ParamColumn::min, ParamCell(1.0));
            SetFactoryCell(17, ParamColumn::max, ParamCell(255.0));
        }
        if (m == 20 || m == 21)
            HideFactoryRow(modeRow);
    }

    // The row pass, for the current model.
    for (int r = 0; r < kFactoryBuiltRows; ++r) {
        const QString label = FactoryCell(r, ParamColumn::Label).toText().trimmed().toUpper();
        if (ctx.model == 0 && label == QStringLiteral("SLOPE MIN")) {
            if (ctx.softVersion >= 578.0f) {
                ShowFactoryRow(r);
            } else {
                HideFactoryRow(r);
                b.slopeMinHidden = true;
            }
        }
        if (FactoryRowShown(r)) {
            if (ctx.model == 26 && r == 4)
                SetFactoryCell(r, ParamColumn::AddressDecNew, ParamCell(35));
            ++b.shownCount;
        }
    }
    return b;
}

QString FactoryCaption(int32_t model, float softVersion, const QString& label, const QString& suffix)
{
    if (model == 0 && softVersion >= 578.0f && label.trimmed().toUpper() == QStringLiteral("SLOPE DIST"))
        return QStringLiteral("Slope Max") + suffix;
    return label + suffix;
}

bool FactoryRowUnlocked(int32_t model, const QString& caption, int access)
{
    const auto has = [&caption](const char* part) { return caption.contains(QString::fromLatin1(part)); };
    if (model == 11 && (has("Bias") || has("Digi") || has("PLL") || has("AdvFilter")))
        return access >= 4 && !has("Bias Zero");
    if (has("GainStep1") || has("DistStep1") || has("PulsePwr") || has("PulseRate") || has("Frequency")
        || has("Filter") || has("I-Waste"))
        return access >= 4;
    if (model == 11 && has("Mode"))
        return access >= 7;
    return access >= 2;
}

bool InfoRowUnlocked(int row, int level, int edition)
{
    switch (row) {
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

std::vector<std::pair<int, int>> FactoryRespacedTops(int32_t model, int shownCount, bool slopeMinHidden)
{
    std::vector<std::pair<int, int>> tops;
    if (model != 0)
        return tops;
    const int first = slopeMinHidden ? 2 : 1;
    for (int r = first; r <= shownCount && r < 15; ++r)
        tops.emplace_back(r, (r - first) * 385 + 439);
    return tops;
}

std::vector<FactoryReadStep> FactoryReadAllPlan(const FactoryContext& ctx, int sensorNoRow)
{
    using S = FactoryReadStep;
    std::vector<S> plan;
    const auto rows = [&plan](int first, int last) { plan.push_back({S::Rows, first, last, 0, 0}); };
    const auto row = [&rows](int r) { rows(r, r); };
    const auto block = [&plan](int count, int32_t start, int first, int last) {
        plan.push_back({S::Block, first, last, count, start});
    };
    const auto fromReply = [&plan](int r) { plan.push_back({S::FromReply, r, r, 0, 0}); };
    const auto wait = [&plan] { plan.push_back({S::Wait, 0, 0, 0, 0}); };
    const auto single = [&plan](S::Kind kind, int r) { plan.push_back({kind, r, r, 0, 0}); };

    const int32_t m = ctx.model;
    const float sv = ctx.softVersion;
    const int32_t usual = ctx.oldMap ? 337 : 418;
    if (m == 19) {
        rows(0, 13);
        return plan;
    }
    if (m == 11) {
        block(7, 443, 2, 6);
        fromReply(0);
        wait();
        row(1);
        return plan;
    }
    if (m == 2) {
        block(50, usual, 0, 12);
        fromReply(14);
        wait();
        block(20, 15, 15, 16);
        fromReply(13);
        return plan;
    }
    if (m == 0 && sv >= 578.0f) {
        block(50, usual, 0, 12);
    } else if (m >= 20 && m <= 25) {
        block(32, ctx.remote ? 417 : 17, 0, 12);
    } else if (m == 26) {
        block(26, 421, 0, 3);
        wait();
        row(4);
        block(22, 427, 5, 12);
    } else {
        block(13, usual, 0, 11);
    }
    wait();

    // The common part.
    if (ctx.remote) {
        block(3, 19, 13, 14);
        for (int r : {15, 19, 20}) {
            if (FactoryRowShown(r))
                row(r);
        }
    } else if (m >= 21 && m <= 26) {
        if (FactoryRowShown(13))
            row(13);
    } else {
        if (sv >= 306.0f) {
            if (m == 0 && sv >= 578.0f) {
                row(14);
            } else {
                row(12);
                row(14);
            }
            row(15);
            if (ctx.dual && m == 0)
                single(S::SensorNo, sensorNoRow);
            wait();
            single(S::Enable, 12);
            single(S::Enable, 14);
        } else {
            single(S::NotApplicable, 12);
            single(S::NotApplicable, 14);
        }
        row(13);
        if (sv >= 399.0f && ctx.access >= 7) {
            if (m != 0)
                row(15);
            else
                row(sv >= 578.0f ? 17 : 16);
        }
        if (m == 1 && FactoryRowShown(15))
            row(15);
    }
    if (m == 24 || m == 25 || m == 26) {
        if (ctx.remote)
            rows(16, 19);
        else
            rows(14, 17);
    }
    if (m == 26) {
        for (int r : kFactoryModel26NaRows)
            single(S::NotApplicable, r);
        // The block from 4000 begins with row 18's register (ThresholdAnl(V)), so the row is
        // filled from it with rows 19 to 26.
        block(26, 4000, 18, 26);
    }
    return plan;
}

// ---- Factory reset and calibration panel

ResetPanelLayout ResetPanelAsLoaded()
{
    ResetPanelLayout layout;
    layout.captions[0] = QStringLiteral("Reset Transmitter");
    layout.captions[1] = QStringLiteral("Reset Transducer");
    layout.captions[2] = QStringLiteral("Reset LOG");
    layout.captions[3] = QStringLiteral("Temp Trim");
    for (bool& e : layout.enabled)
        e = true;
    return layout;
}

ResetPanelLayout ArrangeResetPanel(int32_t model, int access, bool oldMap, bool remote, bool smartTdr)
{
    ResetPanelLayout layout = ResetPanelAsLoaded();
    layout.captions[1] = QStringLiteral("Sensor Reset");
    for (int i = 0; i < 4; ++i)
        layout.enabled[i] = access >= 2 && ResetButtonUsable(i, oldMap);
    layout.visible[0] = false;
    layout.visible[1] = false;
    if (access < 2)
        return layout;
    layout.visible[1] = true;
    if (IsSwitchModel(model)) {
        if (remote) {
            layout.frameHeight = 2040;
            layout.frameTop = 5520;
        } else {
            layout.frameHeight = 1550;
            layout.frameTop = 6000;
            const int tops[4] = {-500, 120, 600, 1080};
            for (int i = 0; i < 4; ++i)
                layout.tops[i] = tops[i];
        }
        layout.captions[1] = QStringLiteral("Reset Sensor");
    } else if (model == 2) {
        layout.visible[0] = true;
        layout.captions[0] = QStringLiteral("Reset Unit");
        layout.tops[0] = layout.tops[1];
        layout.visible[1] = false;
    } else if (model == 11) {
        if (smartTdr) {
            layout.captions[1] = QStringLiteral("Unit Reset");
        } else {
            layout.visible[0] = true;
            layout.captions[1] = QStringLiteral("Sensor Reset");
        }
        layout.captions[0] = QStringLiteral("Amp Reset");
        layout.visible[2] = true;
        layout.captions[2] = QStringLiteral("Cal Cable");
        layout.frameHeight = 1550;
        layout.frameTop = 6000;
    }
    return layout;
}

bool ResetButtonUsable(int index, bool oldMap)
{
    return index >= 0 && index <= 3 && (!oldMap || index == 1);
}

bool ResetButtonSeen(const ResetPanelLayout& layout, int index)
{
    return index >= 0 && index <= 3 && layout.visible[index] && layout.tops[index] >= 0
           && layout.tops[index] + kResetButtonHeight <= layout.frameHeight;
}

std::vector<LogExtreme> ResetLogPlan(int32_t model, bool remote)
{
    const int32_t base = (model >= 21 && model <= 25 && !remote) ? 0 : 400;
    return {{QStringLiteral("ProbMin"), base + 45, 65535},
            {QStringLiteral("RefMin"), base + 47, 65535},
            {QStringLiteral("ProbMax"), base + 46, 0},
            {QStringLiteral("RefMax"), base + 48, 0}};
}

QString ResetLogFailureText(const QStringList& failedNames)
{
    return QStringLiteral("Reset LOG failed on ") + failedNames.join(QLatin1Char(';')) + QStringLiteral(".");
}

int32_t TempTrimRegister(bool remote)
{
    return remote ? 434 : 34;
}

int TempTrimKind(int32_t model)
{
    if (model == 21 || model == 26)
        return 1;
    if (model >= 22 && model <= 25)
        return 2;
    return 0;
}

}  // namespace vz
