#include "switches/CorvSetupLogic.h"

#include "core/CoreState.h"
#include "core/FormRegistry.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "params/ParamState.h"
#include "params/DeviceList.h"
#include "params/ParameterIO.h"
#include "params/Pause.h"
#include "params/SwitchRegisters.h"
#include "platform/CommPort.h"
#include "platform/Waiter.h"
#include "core/EntryFilters.h"
#include "shell/LaterServices.h"
#include "shell/MainShell.h"
#include "shell/Resets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>

namespace vz::sw {

namespace {

// Row colours of these windows.
constexpr uint32_t kWaiting = kRowNotRead;  // waits for the read, or shows "N/A"
constexpr uint32_t kGreen = kRowOk;
constexpr uint32_t kRed = kRowFailed;

// Columns of menu 0 used here.
constexpr int kLabel = 0;
constexpr int kAddressDec = 2;
constexpr int kAddressName = 3;
constexpr int kUnits = 4;
constexpr int kResolution = 6;
constexpr int kMin = 8;
constexpr int kMax = 9;
constexpr int kFormat = 10;
constexpr int kConfirmed = 11;
constexpr int kWorking = 12;
constexpr int kType = 14;
constexpr int kAddressNew = 15;
constexpr int kFactor = 17;
constexpr int kSuffix = 18;

constexpr int kLabelHeight = 345;
constexpr uint16_t kGainRegister = 467;
constexpr uint16_t kGainRegister26 = 4016;
constexpr int32_t kEmptyDistRegister26 = 4021;

// Design places of the frames (twips, window coordinates).
constexpr int kFrameSwTop = -150;
constexpr int kFrameSwHeight = 3130;
constexpr int kFrameLogHeight = 1095;
constexpr int kFrameOtherHeight = 1455;

const QString kNA = kNotApplicable;

bool IsSwitchKind2425(int32_t model)
{
    return model == 24 || model == 25;
}

bool IsCleaningModel(int32_t model)
{
    return model == 24 || model == 25 || model == 26;
}

QString Fmt(double value, const QString& picture)
{
    return FormatPicture(value, picture);
}

// The entries of row 14, the unit's communication speed by list index.
const QStringList kSpeedEntries{QStringLiteral("1200"),  QStringLiteral("4800"),  QStringLiteral("9600"),
                                QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600")};

// gFormOpen elements of the other windows this one refreshes.
constexpr size_t kTxSetupOpen = 2;
constexpr size_t kFactoryOpen = 4;
constexpr size_t kDiagnosticsOpen = 5;

// The set-up screen of another menu, while it is open.
ParameterScreen* OpenScreen(FormId id, size_t element)
{
    if (shell().gFormOpen[element] == 0)
        return nullptr;
    return dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(id));
}

// The Factory screen reads all its rows again, while it is open.
void ReReadFactory()
{
    if (ParameterScreen* factory = OpenScreen(FormId::Factory, kFactoryOpen))
        factory->cmdFunction_Click(0);
}

}  // namespace

// ---- Address numbering

Frame FrameOfRow(int row)
{
    switch (row) {
    case 0: case 1: case 2: case 3: case 4: case 23: case 28: return Frame::Sw;
    case 5: case 6: case 7: case 8: case 9: case 30: return Frame::Delay;
    case 10: case 11: case 12: case 13: case 27: case 29: return Frame::Disp;
    case 18: case 19: case 20: case 21: return Frame::Log;
    case 14: case 15: case 16: case 17: case 22: case 24: case 25: case 26: return Frame::Other;
    default: return Frame::Hidden;
    }
}

int32_t SensorBlockStart(int32_t modelCode)
{
    return modelCode == 26 ? 428 : 414;
}

namespace {

int32_t ByteAt(const QByteArray& data, int32_t index, const QString& what)
{
    if (index < 0 || index >= data.size())
        throw SwitchDataError(QStringLiteral("%1 lies outside the block that was read.").arg(what));
    return uint8_t(data[index]);
}

int32_t WordAt(const QByteArray& data, int32_t index, const QString& what)
{
    if (index < 0 || 2 * index + 1 >= data.size())
        throw SwitchDataError(QStringLiteral("%1 lies outside the block that was read.").arg(what));
    return MakeWord(uint8_t(data[2 * index]), uint8_t(data[2 * index + 1]));
}

QString AddressText(int32_t address)
{
    return QStringLiteral("Address %1").arg(address);
}

}  // namespace

int32_t AmpBlockValue(const QByteArray& data, int32_t address)
{
    if (address >= 12 && address <= 50)
        return WordAt(data, address - kAmpBlockStart, AddressText(address));
    if (address >= 51 && address <= 399)
        return ByteAt(data, 2 * ((address - 51) / 2) + 78 + (address % 2), AddressText(address));
    throw SwitchDataError(QStringLiteral("%1 lies outside the block that was read.").arg(AddressText(address)));
}

int32_t AmpBlockWord(const QByteArray& data, int32_t reg)
{
    return WordAt(data, reg - kAmpBlockStart, QStringLiteral("Register %1").arg(reg));
}

int32_t SensorBlockValue(const QByteArray& data, int32_t start, int32_t address)
{
    const QString what = AddressText(address);
    if (address >= 400 && address <= 450)
        return WordAt(data, address - start, what);
    if (address == 482)
        return ByteAt(data, 105, what);
    if (address == 483)
        return ByteAt(data, 104, what);
    if (address >= 451)
        return ByteAt(data, 2 * ((address - 451) / 2) + 2 * (451 - start) + (address % 2), what);
    throw SwitchDataError(QStringLiteral("%1 lies outside the block that was read.").arg(what));
}

double SwitchPointPercent(int32_t raw, int32_t span, int32_t modelCode, bool remote, float softVersion)
{
    const bool direct = modelCode == 21 || (remote && softVersion < 726.0f) || (!remote && softVersion < 128.0f);
    const double share = double(raw) * 100.0 / double(span);
    return direct ? share : 100.0 - share;
}

// ---- The logic

CorvSetupLogic::CorvSetupLogic(CorvSetupView& view)
    : view_(view)
{
    lRawValue_.fill(-1);
    // Design places of the rows (label left / combo left, width; tops).
    const auto place = [this](int row, int labelLeft, int labelWidth, int comboLeft, int comboWidth, int top,
                              int labelTop = -1) {
        RowPlace& p = c_.rows[size_t(row)];
        p.label = {labelLeft, labelTop < 0 ? top : labelTop, labelWidth};
        p.combo = {comboLeft, top, comboWidth};
    };
    const int swTops[] = {240, 645, 1050, 1455, 1860, 2280, 2685};
    const int swRows[] = {0, 1, 2, 3, 4, 23, 28};
    for (int i = 0; i < 7; ++i)
        place(swRows[i], 60, 1600, 1705, 1490, swTops[i]);
    place(5, 60, 1450, 1550, 1100, 240);
    place(6, 60, 1450, 1550, 1100, 645);
    place(7, 60, 1450, 1550, 1100, 1050);
    place(30, 60, 1450, 1550, 1100, 1440);
    place(8, 2750, 1050, 3825, 795, 645);
    place(9, 2750, 1050, 3825, 795, 1050);
    const int dispRows[] = {10, 11, 12, 13, 27, 29};
    const int dispTops[] = {240, 645, 1050, 1455, 1845, 2250};
    for (int i = 0; i < 6; ++i)
        place(dispRows[i], 60, 1600, 1705, 1490, dispTops[i], dispRows[i] == 13 ? 1440 : -1);
    place(18, 60, 1600, 1705, 1490, 240);
    place(19, 4020, 1600, 5650, 1490, 240);
    place(20, 60, 1600, 1705, 1490, 615);
    place(21, 4020, 1600, 5650, 1490, 615, 600);
    const int columnsLabel[] = {60, 4020, 7980};
    const int columnsCombo[] = {1705, 5650, 9620};
    const int otherRows[] = {14, 15, 22, 16, 17, 24, 25, 26};
    for (int i = 0; i < 8; ++i) {
        const int col = i < 3 ? i : (i < 5 ? i - 3 : i - 5);
        const int top = i < 3 ? 240 : (i < 5 ? 615 : 990);
        place(otherRows[i], columnsLabel[col], 1600, columnsCombo[col], 1490, top);
    }
    for (int row = 31; row <= 36; ++row)
        place(row, 60, 1550, 1650, 1150, 240 + (row - 31) * 405);

    const auto button = [](const QString& caption, int left, int top, int width, int height, bool visible) {
        CommandButton b;
        b.caption = caption;
        b.left = left;
        b.top = top;
        b.width = width;
        b.height = height;
        b.visible = visible;
        return b;
    };
    c_.cmdRead = button(QStringLiteral("Read All Parameters"), 60, 3225, 3195, 450, true);
    c_.cmdWrite = button(QStringLiteral("Write All Parameters"), 240, 6720, 3195, 450, false);
    c_.cmdCorvCalibrat = button(QStringLiteral("CalMounting"), 3630, 3225, 3195, 450, true);
    c_.cmdLoadDefaults = button(QStringLiteral("Load Defaults"), 7200, 6720, 3195, 450, true);
    c_.cmdResetLog = button(QStringLiteral("Reset LOG"), 7920, 360, 3195, 450, false);
    c_.cmdReCalAppParams = button(QStringLiteral("ReCalAppParams"), 60, 2640, 1650, 430, false);
    c_.cmdReCalAppParams.toolTip = QStringLiteral("To set HiSpan=10%(4mA)");
    c_.cmdAutoset = button(QStringLiteral("Autoset"), 1750, 2640, 1445, 435, false);
    c_.cmdAutoset.toolTip = QStringLiteral("To Set HiSpan% to 100%(20mA)");
    c_.imageShow = button(QString(), 10680, 3225, 420, 390, true);
    c_.imageShow.toolTip = QStringLiteral("Click to show more parameters.");
    c_.imageHide = button(QString(), 10680, 6720, 420, 390, false);
    c_.imageHide.toolTip = QStringLiteral("Click to hide some parameters.");
    c_.windowHeight = c_.cmdCorvCalibrat.height + c_.cmdCorvCalibrat.top + 540;
}

ParamComboBox& CorvSetupLogic::combo(int n)
{
    ParamComboBox* box = s().cboParameter(n);
    if (!box)
        throw SwitchDataError(QStringLiteral("The window has no row %1.").arg(n));
    return *box;
}

ParamLabel& CorvSetupLogic::label(int n)
{
    ParamLabel* l = s().labParameter(n);
    if (!l)
        throw SwitchDataError(QStringLiteral("The window has no row %1.").arg(n));
    return *l;
}

bool CorvSetupLogic::shown(int n)
{
    return label(n).Visible();
}

void CorvSetupLogic::showRow(int n, bool visible)
{
    label(n).setVisible(visible);
    combo(n).setVisible(visible);
}

bool CorvSetupLogic::isRemote() const
{
    return GetIsRemoteSwitch();
}

float CorvSetupLogic::ampVersion() const
{
    return shell().identity.SoftVersion;
}

double CorvSetupLogic::num(int row, int column) const
{
    return params().gvParamTable.at(kMenu, row, column).toNumber();
}

QString CorvSetupLogic::text(int row, int column) const
{
    return params().gvParamTable.at(kMenu, row, column).toText();
}

void CorvSetupLogic::set(int row, int column, const QVariant& value)
{
    params().gvParamTable.set(kMenu, row, column, ParamCell::fromVariant(value));
}

void CorvSetupLogic::hideInTable(int row)
{
    set(row, kAddressDec, 0);
}

void CorvSetupLogic::openInTable(int row)
{
    params().gvParamTable.set(kMenu, row, kAddressDec, params().gvParamTable.at(kMenu, row, kAddressNew));
}

int32_t CorvSetupLogic::rowAddress(int row) const
{
    const ParamCell& cell = params().gvParamTable.at(kMenu, row, kAddressNew);
    const bool ok = cell.isNumber() || (cell.isText() && ParseDecimal(cell.toText()).has_value());
    if (!ok)
        throw SwitchDataError(QStringLiteral("The address \"%1\" of row %2 is not a number.").arg(cell.toText()).arg(row));
    return int32_t(std::lround(cell.toNumber()));
}

double CorvSetupLogic::rowResolution(int row) const
{
    const ParamCell& cell = params().gvParamTable.at(kMenu, row, kResolution);
    const double r = cell.toNumber();
    if (!(cell.isNumber() || (cell.isText() && ParseDecimal(cell.toText()))) || r == 0.0 || !std::isfinite(r))
        throw SwitchDataError(QStringLiteral("The resolution \"%1\" of row %2 is no divisor.").arg(cell.toText()).arg(row));
    return r;
}

void CorvSetupLogic::setValues(int row, double working, double confirmed)
{
    set(row, kWorking, working);
    set(row, kConfirmed, confirmed);
}

void CorvSetupLogic::setRowTop(int row, int top)
{
    c_.rows[size_t(row)].label.top = top;
    c_.rows[size_t(row)].combo.top = top;
}

void CorvSetupLogic::setList(int row, const QStringList& entries)
{
    ParamComboBox& box = combo(row);
    box.Clear();
    for (const QString& e : entries)
        box.AddItem(e);
}

void CorvSetupLogic::setLampFill(uint32_t colour)
{
    c_.lampFill = colour;
    changed();
}

// ---- Load, activation, unload

void CorvSetupLogic::Form_Load()
{
    // Left, Top and the place below the main window belong to the window.
    c_.windowHeight = c_.cmdCorvCalibrat.height + c_.cmdCorvCalibrat.top + 540;
    setList(0, {QStringLiteral("FailSafe Low"), QStringLiteral("FailSafe Hi")});
    setList(1, {QStringLiteral("Auto"), QStringLiteral("Manual")});
    combo(11).setEnabled(false);
    combo(15).setEnabled(false);
    setList(14, kSpeedEntries);
    c_.lampVisible.fill(false);
    c_.cmdRead.enabled = true;
    c_.cmdCorvCalibrat.enabled = true;
    c_.cmdResetLog.enabled = true;
    c_.cmdLoadDefaults.enabled = true;
    iSensRow_ = 29;
    changed();
}

void CorvSetupLogic::Form_Activate()
{
    ShellState& sh = shell();
    sh.gFormOpen[0] = 2;
    if (sh.mainTag == QLatin1String("Load") || sh.mainTag == QLatin1String("Application"))
        return;
    const QString before = StatusPanel();
    try {
        view_.showNormalState();
        lSpan_ = -1;
        sh.ProbeCal = -1;
        const int32_t model = sh.identity.ModelCode;
        lSensitivityMax_ = model == 26 ? 750 : 255;
        blReadStatus_ = false;
        for (int n = 0; n < kRawRows; ++n)
            combo(n).setTag(QString());
        if (sh.gbyAccessPriority >= 2) {
            combo(14).setEnabled(true);
            if (isRemote()) {
                c_.cmdLoadDefaults.visible = true;
                c_.cmdLoadDefaults.caption =
                    ampVersion() >= 726.0f ? QStringLiteral("Load Defaults") : QStringLiteral("Amp Reset");
            } else {
                c_.cmdLoadDefaults.visible = false;
            }
        } else {
            combo(14).setEnabled(false);
            c_.cmdLoadDefaults.visible = false;
        }
        changed();
        if (ampVersion() >= 740.0f && IsCleaningModel(model)) {
            const int32_t reg = model == 26 ? kGainRegister26 : kGainRegister;
            if (ReadRegistersRetry(sh.glDeviceID, reg, 1, 3, GetRetryWait())) {
                SetStatusPanel(QStringLiteral("Reading of Gain was successful."));
                const int32_t raw = MakeWord(uint8_t(core().gbyRxBuf[3]), uint8_t(core().gbyRxBuf[4]));
                lGain_ = int32_t(RoundHalfEven(LeadingDecimal(Fmt(double(raw) / 7.5, QStringLiteral("0.00")))));
            } else {
                SetStatusPanel(QStringLiteral("Reading of Gain failed."));
                lGain_ = 0;
            }
        }
    } catch (const SwitchDataError& e) {
        SetStatusPanel(before + QLatin1Char(' ') + e.text());
    }
}

void CorvSetupLogic::Form_Unload()
{
    unloaded_ = true;
    shell().gFormOpen[0] = 0;
}

void CorvSetupLogic::EnableCommands(bool blEnable)
{
    for (CommandButton* b : {&c_.cmdRead, &c_.cmdWrite, &c_.cmdCorvCalibrat, &c_.cmdLoadDefaults, &c_.cmdResetLog,
                             &c_.cmdReCalAppParams, &c_.cmdAutoset})
        b->enabled = blEnable;
    changed();
}

// ---- Layouts

namespace {

// The log and other frames with "Reset Log" shown or hidden: the command row and the picture
// button that toggles them move to `top`, and the window's height follows the row.
void ShowLowerFrames(CorvControls& c, bool shown, int top)
{
    c.cmdRead.top = top;
    c.cmdCorvCalibrat.top = top;
    (shown ? c.imageHide : c.imageShow).top = top;
    c.windowHeight = c.cmdCorvCalibrat.height + c.cmdCorvCalibrat.top + 540;
    c.imageShow.visible = !shown;
    c.imageHide.visible = shown;
    c.frameLogVisible = shown;
    c.frameOtherVisible = shown;
    c.cmdResetLog.visible = shown;
}

}  // namespace

void CorvSetupLogic::ImageShow_Click()
{
    c_.frameLogAtBack = true;
    c_.frameLogTop = kFrameSwTop + kFrameSwHeight - 135;
    c_.frameOtherTop = c_.frameLogTop + kFrameLogHeight - 135;
    const int top = c_.frameOtherTop + kFrameOtherHeight + 300;
    ShowLowerFrames(c_, true, top);
    c_.cmdLoadDefaults.top = top;
    if (shell().gbyAccessPriority >= 2 && isRemote()) {
        c_.cmdLoadDefaults.visible = true;
        c_.cmdLoadDefaults.caption =
            ampVersion() >= 726.0f ? QStringLiteral("Load Defaults") : QStringLiteral("Amp Reset");
    } else {
        c_.cmdLoadDefaults.visible = false;
    }
    changed();
}

void CorvSetupLogic::ImageHide_Click()
{
    c_.frameLogTop = 3000;
    c_.frameOtherTop = 3960;
    ShowLowerFrames(c_, false, kFrameSwTop + kFrameSwHeight + 300);
    c_.cmdLoadDefaults.visible = false;
    changed();
}

// ---- Read all, write all

// A command's busy state: the re-reads it starts (Read All, a reset's re-read) run inside it.
struct CorvSetupLogic::CommandScope {
    explicit CommandScope(CorvSetupLogic& l) : logic(l)
    {
        logic.EnableCommands(false);
        logic.inCommand_ = true;
    }
    ~CommandScope()
    {
        logic.inCommand_ = false;
        if (!logic.unloaded_)
            logic.EnableCommands(true);
    }
    CorvSetupLogic& logic;
};

void CorvSetupLogic::cmdFunction_Click(int index)
{
    if (busy() && !inCommand_)
        return;
    const bool nested = inCommand_;
    EnableCommands(false);
    if (index == 0) {
        bool loaded = true;
        try {
            loadParameters(shell().identity.ModelCode);
        } catch (const SwitchDataError& e) {
            ShowStatusWithPrefix(QStringLiteral("loadParameters"), 0, e.text());
            loaded = false;
        }
        if (loaded) {
            WaitMs(100);
            if (!unloaded_)
                blockRdData();
        }
    } else {
        // Every enabled row 0 to 21, changed or not.
        for (int n = 0; n <= 21 && !unloaded_; ++n)
            ChangeParameter(n);
        if (!unloaded_)
            for (int n = 0; n <= 21; ++n)
                combo(n).setTag(QString());
    }
    if (!unloaded_ && !nested)
        EnableCommands(true);
}



void CorvSetupLogic::cmdAutoset_Click()
{
    setSpanPoint(0, QStringLiteral("20mA"), 3000, false);
}

void CorvSetupLogic::cmdReCalAppParams_Click()
{
    if (lSpan_ < 0)
        ReadSpanAndProbeCal();
    if (lSpan_ < 0) {
        SetStatusPanel(StatusPanel() + QStringLiteral("Get Span failed."));
        return;
    }
    setSpanPoint(int32_t(RoundHalfEven(double(lEmptyDist_) * 90.0 / 100.0)), QStringLiteral("4mA"), 1000, true);
}

// Register 13 := value; on success a wait and the block read (after a span read that must
// succeed when checkSpan).
void CorvSetupLogic::setSpanPoint(int32_t value, const QString& what, int waitMs, bool checkSpan)
{
    if (lSpan_ < 0)
        ReadSpanAndProbeCal();
    if (lSpan_ < 0) {
        SetStatusPanel(StatusPanel() + QStringLiteral("Get Span failed."));
        return;
    }
    const CommandScope scope(*this);
    const QString name = QStringLiteral("Changing of Span to ") + what;
    if (!WriteRegisterRetry(shell().glDeviceID, 13, value, 3, GetRetryWait())) {
        SetStatusPanel(name + QStringLiteral(" failed."));
    } else if (!checkSpan || ReadSpanAndProbeCal()) {
        SetStatusPanel(name + QStringLiteral(" was successful."));
        WaitMs(waitMs);
        if (!unloaded_)
            blockRdData();
    }
}

void CorvSetupLogic::cmdCorvCalibrat_Click()
{
    const CommandScope scope(*this);
    ShellState& sh = shell();
    const bool remote = isRemote();
    const float amp = ampVersion();
    const double sensor = sensorVersion();
    const bool probe = (!remote && sensor <= 127) || (remote && (amp <= 726.0f || sensor <= 127));
    if (probe) {
        if (RunProbeCalibration(sh.glDeviceID, 100, remote ? 506 : 106)) {
            ReReadFactory();
            if (sh.gFormOpen[kDiagnosticsOpen] == 5) {
                const int32_t cal = ReadProbeCal();
                DiagnosticsWindow::instance().setProbeCal(cal < 0 ? -1 : cal);
            }
            SetStatusPanel(QStringLiteral("CalMounting was successful."));
        }
    } else if (RunCalMounting(sh.glDeviceID, sh.identity.ModelCode, 100, 126, remote ? 1 : 0)) {
        ReReadFactory();
        SetStatusPanel(QStringLiteral("CalMounting was successful."));
    }
}

void CorvSetupLogic::cmdLoadDefaults_Click()
{
    const CommandScope scope(*this);
    const ShellState& sh = shell();
    ResetUnit(sh.glDeviceID, sh.identity.ModelCode, sh.identity.oldAmpSoftVer, true);
}

void CorvSetupLogic::cmdResetLog_Click()
{
    const CommandScope scope(*this);
    ResetProbeLog();
}

void CorvSetupLogic::ResetProbeLog()
{
    const bool remote = isRemote();
    const int32_t id = shell().glDeviceID;
    if (!WriteRegisterRetry(id, remote ? 446 : 46, 0, 3, GetRetryWait())) {
        SetStatusPanel(QStringLiteral("Resetting of ProbeMax was failed."));
        return;
    }
    SetStatusPanel(QStringLiteral("Resetting of Probe Max was successful."));
    if (!WriteRegisterRetry(id, remote ? 445 : 45, 65535, 3, GetRetryWait())) {
        SetStatusPanel(QStringLiteral("Resetting of ProbeMin was failed."));
        return;
    }
    cmdFunction_Click(0);
    if (unloaded_)
        return;
    ReReadFactory();
    SetStatusPanel(QStringLiteral("Resetting of ProbeMin and ProbeMin was successful."));
}

// ---- Row events

void CorvSetupLogic::cboParameter_KeyPress(int n, int16_t& key)
{
    if (key == 13) {
        SendKeysSafe(QStringLiteral("{TAB}"), false);
        key = 0;
        return;
    }
    if (key == 8 || key == 46)
        return;
    if (key < '0' || key > '9')
        key = 0;
    combo(n).setTag(kTagPressed);
}

void CorvSetupLogic::cboParameter_Change(int n)
{
    if (busy())
        return;
    ParamComboBox& box = combo(n);
    if (box.ShowDropButtonWhen() != kDropButtonNever)
        box.setTag(kTagChanged);
    else if (box.Tag() == kTagPressed)
        box.setTag(kTagChanged);
}

void CorvSetupLogic::cboParameter_MouseUp(int n)
{
    if (combo(n).ShowDropButtonWhen() != kDropButtonNever)
        view_.focusRow(n);
}

void CorvSetupLogic::cboParameter_Validate(int n)
{
    if (busy())
        return;
    EnableCommands(false);
    // Delete and Backspace mark no change: a typed row left empty while the unit's value is known
    // goes the same way, and is refused there.
    const ParamCell& working = params().gvParamTable.at(kMenu, n, kWorking);
    const bool emptied = num(n, kType) != 1 && combo(n).Text().trimmed().isEmpty() && !working.isEmpty()
        && !working.isNull();
    if (combo(n).Tag() == kTagChanged || emptied) {
        ChangeParameter(n);
        if (!unloaded_) {
            ApplyAppType(n);
            combo(n).setTag(QString());
        }
    }
    if (!unloaded_)
        EnableCommands(true);
}

void CorvSetupLogic::cboParameter_DblClick(int n)
{
    if (busy())
        return;
    EnableCommands(false);
    readAParameter(n);
    if (!unloaded_) {
        ApplyAppType(n);
        EnableCommands(true);
    }
}

// ---- Rows by model

void CorvSetupLogic::setSw4Smart(const QString& strData)
{
    if (strData.size() < 4) {
        SetStatusPanel(QStringLiteral("setSw4Smart - the status text \"%1\" has fewer than four digits.").arg(strData));
        return;
    }
    const qsizetype len = strData.size();
    for (int i = 0; i < 4; ++i) {
        const bool one = strData.at(len - 1 - i) == QLatin1Char('1');
        c_.lampVisible[size_t(6 - 2 * i)] = one;
        c_.lampVisible[size_t(7 - 2 * i)] = !one;
    }
    changed();
}

void CorvSetupLogic::resetPlaces()
{
    setComboWidth(5, 1150);
    setComboWidth(6, 1150);
    setComboWidth(7, 1150);
}

void CorvSetupLogic::loadParameters(int32_t lModelNo)
{
    const bool remote = isRemote();
    const float amp = ampVersion();
    const double sensor = sensorVersion();
    const uint8_t access = shell().gbyAccessPriority;

    // 1 to 5: the start layout that the later steps change.
    set(12, kType, 0);
    set(12, kLabel, QStringLiteral("Thresh Digit (V)"));
    combo(24).setEnabled(true);
    combo(28).setEnabled(true);
    resetPlaces();
    for (int row : {27, 28, 30, iSensRow_})
        hideInTable(row);
    iAppTypeRow_ = 27;
    setList(27, GetAppTypeList(lModelNo, amp));
    setRowTop(27, 1845);
    combo(6).setEnabled(false);
    combo(7).setEnabled(false);
    setRowTop(6, 645);
    setRowTop(7, 1050);
    // 6: the lamps belong to smart units.
    c_.imageAllVisible = !remote;
    // 7
    QStringList protocols{QStringLiteral("ModBus"), QStringLiteral("HART"), QStringLiteral("Profibus DP"),
                          QStringLiteral("DeviceNet")};
    if (remote && amp >= 739.0f)
        protocols << QStringLiteral("FF/PA");
    setList(15, protocols);

    if (remote) {
        // 8
        if (amp >= 726.0f)
            openInTable(23);
        else
            hideInTable(23);
        QStringList relay2{QStringLiteral("FailSafe"), QStringLiteral("Relay2")};
        if (amp >= 740.0f && IsCleaningModel(lModelNo))
            relay2 << QStringLiteral("Maintnce Chk") << QStringLiteral("GainOpt Clng") << QStringLiteral("TimeOpt Clng");
        setList(23, relay2);
        set(23, kMax, int(relay2.size()) - 1);
        if (amp < 726.0f || !IsSwitchKind2425(lModelNo)) {
            for (int row : {24, 25, 26})
                hideInTable(row);
        } else {
            openInTable(24);
            openInTable(27);
            if (sensor > 127.0) {
                for (int row : {25, 26, 28})
                    openInTable(row);
                combo(28).setEnabled(false);
            } else {
                for (int row : {25, 26, 28})
                    hideInTable(row);
            }
        }
        if (sensor > 127.0 && amp >= 726.0f) {
            setRly2Params(lModelNo);
            for (int row : {5, 8, 9})
                hideInTable(row);
            setComboWidth(6, 2000);
            setComboWidth(7, 2000);
            set(6, kAddressNew, 418);
            set(7, kAddressNew, 441);
            set(6, kResolution, 1.0 / 17.8 * 1000.0);
            set(7, kResolution, 1.0 / 17.8 * 1000.0);
            combo(6).setEnabled(true);
            combo(7).setEnabled(true);
            setRowTop(6, 240);
            setRowTop(7, 645);
        } else if (amp < 726.0f && sensor > 127.0) {
            setComboWidth(5, 2000);
            for (int row : {6, 7, 8, 9})
                hideInTable(row);
        } else {
            for (int row : {6, 7, 8, 9})
                openInTable(row);
        }
    } else {
        // 9
        const bool from128 = amp >= 128.0f;
        if (from128 && lModelNo >= 22 && lModelNo <= 25) {
            openInTable(23);
            openInTable(24);
        } else {
            hideInTable(23);
            hideInTable(24);
        }
        if (IsSwitchKind2425(lModelNo)) {
            hideInTable(16);
            if (from128) {
                openInTable(27);
                combo(24).setEnabled(false);
                const QString labels[] = {QStringLiteral("GainMax"), QStringLiteral("Recover Inc")};
                const int addresses[] = {83, 82};
                for (int k = 0; k < 2; ++k) {
                    const int row = 25 + k;
                    set(row, kLabel, labels[k]);
                    set(row, kAddressDec, addresses[k]);
                    set(row, kAddressNew, addresses[k]);
                    set(row, kUnits, 1);
                    set(row, kResolution, 2.55);
                    set(row, kMin, 0);
                    set(row, kMax, 100);
                    set(row, kFormat, QStringLiteral("0.00"));
                    set(row, kFactor, 1);
                    set(row, kSuffix, QStringLiteral("(%):"));
                }
            }
        }
    }

    // 10: per model
    if (lModelNo == 21) {
        hideInTable(16);
        params().gvParamTable.copyRow(kMenu, 12, kMenu, 27);
        hideInTable(27);
        openInTable(12);
    } else if (lModelNo == 22) {
        set(12, kType, 1);
        set(12, kLabel, QStringLiteral("VibratePower"));
        set(12, kMax, 4);
        set(12, kMin, 0);
    } else if (lModelNo == 26) {
        hideInTable(8);
        hideInTable(9);
        const int app = iAppTypeRow_;
        set(app, kLabel, QStringLiteral("App Type"));
        set(app, kAddressDec, 45);
        set(app, kAddressNew, 45);
        set(app, kResolution, 1);
        const int rows[] = {1, 2, 3, 4, 6, 7};
        const int addresses[] = {55, 35, 35, 36, 49, 50};
        for (int k = 0; k < 6; ++k)
            set(rows[k], kAddressNew, addresses[k]);
        set(6, kResolution, 56.179775);
        set(7, kResolution, 56.179775);
        set(6, kMax, 72);
        set(7, kMax, 72);
        set(2, kMin, 2);
        set(16, kLabel, QStringLiteral("Type"));
        combo(6).setEnabled(true);
        combo(7).setEnabled(true);
    }

    // 11: which rows show, their kind and caption.
    for (int n = 0; n < kRawRows; ++n) {
        const ParamCell& address = params().gvParamTable.at(kMenu, n, kAddressDec);
        if (address.isNull() || address.isEmpty())
            set(n, kAddressDec, 0);
        if (num(n, kAddressDec) > 0) {
            showRow(n, true);
            combo(n).setShowDropButtonWhen(num(n, kType) == 1 ? kDropButtonFocus : kDropButtonNever);
            label(n).setCaption(text(n, kLabel) + text(n, kSuffix));
        } else {
            showRow(n, false);
        }
    }
    for (int n = kRawRows; n < kRows; ++n)
        showRow(n, false);

    // 12: editing rights.
    if (remote) {
        for (int row : {0, 1, 5})
            combo(row).setEnabled(true);
    } else {
        combo(0).setEnabled(false);
        combo(2).setEnabled(false);
        combo(2).setText(kNA);
        combo(5).setEnabled(false);
        combo(1).setEnabled(access >= 4);
    }

    // 13: rows 12 and 13.
    for (int row : {12, 13}) {
        showRow(row, false);
        combo(row).Clear();
    }
    if (lModelNo == 21 && amp >= 726.0f) {
        iAppTypeRow_ = 12;
        showRow(12, true);
        setList(12, GetAppTypeList(lModelNo, amp));
    } else if (IsSwitchKind2425(lModelNo)) {
        showRow(12, true);
        if (remote) {
            showRow(13, true);
            setList(13, {QStringLiteral("Remote"), QStringLiteral("Master"), QStringLiteral("Slave")});
        }
    } else if (lModelNo == 22) {
        showRow(12, true);
        setList(12, {QStringLiteral("Auto"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                     QStringLiteral("4")});
        set(12, kAddressNew, remote ? 463 : 63);
    }

    // 14: the multipliers and the span row.
    combo(8).Clear();
    combo(9).Clear();
    if ((!remote && sensor < 128.0) || (remote && amp < 726.0f))
        setList(10, {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                     QStringLiteral("4"), QStringLiteral("5")});
    else
        setList(10, GetSpanList(lModelNo));

    // 15
    if (lModelNo == 26) {
        combo(iAppTypeRow_).setShowDropButtonWhen(kDropButtonFocus);
        setRowTop(iAppTypeRow_, 1050);
        setRowTop(iSensRow_, c_.rows[size_t(iAppTypeRow_)].label.top + kLabelHeight + 60);
        for (int row = 0; row <= 22; ++row) {
            if (row >= 18 && row <= 21)
                continue;
            const double address = num(row, kAddressNew);
            if (address > 400)
                set(row, kAddressNew, address - 400);
        }
    } else {
        const QStringList multipliers{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("8")};
        setList(8, multipliers);
        setList(9, multipliers);
    }

    // 16: the type row.
    combo(16).Clear();
    combo(16).setEnabled(false);
    switch (lModelNo) {
    case 21: setList(16, {QStringLiteral("1"), QStringLiteral("2")}); break;
    case 22: setList(16, {QStringLiteral("Solid"), QStringLiteral("Liquid")}); break;
    case 23:
        setList(16, {QStringLiteral("1 Probe"), QStringLiteral("2 Probes")});
        combo(16).setEnabled(access >= 4);
        break;
    case 24:
    case 25: setList(16, {QStringLiteral("Remote"), QStringLiteral("Master/Slave")}); break;
    case 26: setList(16, {QStringLiteral("Remote")}); break;
    default: break;
    }
    // 17 and 18
    showRow(17, remote);
    combo(22).setEnabled(false);
    changed();
}

// ---- Relay-2 cleaning rows

void CorvSetupLogic::setRly2Params(int32_t lModelNo)
{
    RowPlace& r5 = c_.rows[5];
    RowPlace& r6 = c_.rows[6];
    RowPlace& r7 = c_.rows[7];
    RowPlace& r8 = c_.rows[8];
    RowPlace& r9 = c_.rows[9];
    // Normal layout.
    r5.label = {r6.label.left, 240, r6.label.width};
    r5.combo = {r6.combo.left, r5.label.top, r6.combo.width};
    r8.label = {2750, r6.label.top, 1050};
    r8.combo = {3825, r6.combo.top, 795};
    r9.label = {r8.label.left, r7.label.top, r8.label.width};
    r9.combo = {r8.combo.left, r7.combo.top, r8.combo.width};
    view_.setComboTyped(8, false);
    view_.setComboTyped(9, false);
    changed();
    if (ampVersion() < 740.0f || !IsCleaningModel(lModelNo))
        return;

    const int rows[] = {5, 8, 9};
    const int addresses[] = {37, 38, 40};
    const QString labels[] = {QStringLiteral("ClnGnHi"), QStringLiteral("ClnGnLow"), QStringLiteral("ClnTmr")};
    const double resolutions[] = {7.5, 7.5, 59.7651};
    const double mins[] = {double(lGain_) + 2.0, double(lGain_), 0.0};
    const double maxes[] = {100, 100, 1092};
    const QString suffixes[] = {QStringLiteral("(%):"), QStringLiteral("(%):"), QStringLiteral("(min):")};
    for (int k = 0; k < 3; ++k) {
        const int row = rows[k];
        set(row, kAddressDec, addresses[k]);
        params().gvParamTable.set(kMenu, row, kAddressNew, params().gvParamTable.at(kMenu, row, kAddressDec));
        set(row, kLabel, labels[k]);
        set(row, kResolution, resolutions[k]);
        set(row, kMin, mins[k]);
        set(row, kMax, maxes[k]);
        set(row, kFormat, QStringLiteral("0.0"));
        set(row, kSuffix, suffixes[k]);
        // Typed values (the combos take the typed style below), not the multipliers' list:
        // a write takes the number shown, not a list index.
        set(row, kType, 0);
    }
    // Cleaning layout: the high gain on the level of row 23, the cleaning time to its right, the
    // low gain below the high gain.
    r5.label = {r5.label.left, c_.rows[23].label.top, 1450};
    r5.combo = {r5.label.left + r5.label.width + 30, r5.label.top, 800};
    r8.label = {r5.label.left, r5.label.top + kLabelHeight + 50, r5.label.width};
    r8.combo = {r5.combo.left, r8.label.top, r5.combo.width};
    r9.label = {r5.combo.left + r5.combo.width + 50, r5.label.top, r5.label.width};
    r9.combo = {r9.label.left + r9.label.width + 30, r9.label.top, r5.combo.width};
    view_.setComboTyped(8, true);
    view_.setComboTyped(9, true);
    changed();
}

bool CorvSetupLogic::rowIs(int n, SwitchRow row) const
{
    struct Named {
        SwitchRow row;
        int n;
        int column;
        const char* name;
        bool open;  // the table shows the row (its AddressDec above 0)
    };
    // The cleaning rows need not be open: the relay-2 follow-up shows them, not the table.
    static const Named kNamed[] = {
        {SwitchRow::Relay2Function, 23, kAddressName, "Relay2Function", true},
        {SwitchRow::CleanGainHigh, 5, kLabel, "ClnGnHi", false},
        {SwitchRow::CleanGainLow, 8, kLabel, "ClnGnLow", false},
        {SwitchRow::CleanTime, 9, kLabel, "ClnTmr", false},
        {SwitchRow::OnDivider, 8, kLabel, "On DIV", true},
        {SwitchRow::OffDivider, 9, kLabel, "Off DIV", true},
    };
    for (const Named& k : kNamed)
        if (k.row == row)
            return n == k.n && text(n, k.column) == QLatin1String(k.name) && (!k.open || num(n, kAddressDec) > 0);
    return false;
}

bool CorvSetupLogic::relay2Cleans() const
{
    return rowIs(23, SwitchRow::Relay2Function) && rowIs(5, SwitchRow::CleanGainHigh)
        && rowIs(8, SwitchRow::CleanGainLow) && rowIs(9, SwitchRow::CleanTime);
}

void CorvSetupLogic::ApplyRelay2Function(int iIndex)
{
    // Only the relay-2 function row, and only where rows 5, 8 and 9 are its cleaning rows: the
    // same row number is the filter of an integral unit, and without cleaning rows they are
    // the delay and its multipliers, which this must neither hide nor overwrite.
    if (!rowIs(iIndex, SwitchRow::Relay2Function) || !relay2Cleans())
        return;
    try {
        const int rows[] = {5, 8, 9};
        for (int row : rows)
            label(row).setCaption(text(row, kLabel) + text(row, kSuffix));
        for (int k = 0; k < 3; ++k) {
            const int row = rows[k];
            SetStatusPanel(QStringLiteral("Reading ") + text(row, kLabel) + QStringLiteral("..."));
            setValues(row, lCleanValue_[size_t(k)], lCleanValue_[size_t(k)]);
            combo(row).setText(Fmt(double(lCleanValue_[size_t(k)]) / rowResolution(row), rowFormat(row)));
            combo(row).setBackColor(kGreen);
        }
        for (int row : rows)
            showRow(row, false);
        RowPlace& r5 = c_.rows[5];
        RowPlace& r9 = c_.rows[9];
        r9.label.left = r5.combo.left + r5.combo.width + 50;
        r9.combo.left = r9.label.left + r9.label.width + 30;
        const QString function = combo(23).Text();
        if (function.contains(QLatin1String("Maintnce")) || function.contains(QLatin1String("GainOpt"))) {
            for (int row : rows)
                showRow(row, true);
        } else if (function.contains(QLatin1String("TimeOpt"))) {
            showRow(9, true);
            r9.label.left = r5.label.left;
            r9.combo.left = r5.combo.left;
        }
        changed();
        SetStatusPanel(QString());
    } catch (const SwitchDataError&) {
        changed();
        SetStatusPanel(StatusPanel() + QStringLiteral(" Error"));
    }
}

// ---- Row procedures of the single reads

void CorvSetupLogic::ReadAutoManualBit()
{
    const int32_t reg = rowAddress(1);
    if (!ReadRegisterBit(shell().glDeviceID, reg, 4, text(1, kLabel))) {
        combo(1).setBackColor(kRed);
        return;
    }
    const int bit = GetBitRead();
    combo(1).setBackColor(kGreen);
    combo(1).setListIndex(bit);
    set(1, kWorking, combo(1).ListIndex());
    set(1, kConfirmed, num(1, kWorking));
    if (combo(1).ListIndex() == 1) {
        combo(2).setEnabled(false);
        combo(2).setText(kNA);
        combo(2).setBackColor(kWaiting);
        combo(3).setEnabled(true);
        combo(4).setEnabled(true);
    } else {
        if (isRemote()) {
            combo(2).setEnabled(true);
            combo(2).setText(QString());
        } else {
            combo(2).setText(kNA);
            combo(2).setBackColor(kWaiting);
        }
        combo(3).setEnabled(false);
        combo(4).setEnabled(false);
    }
}

void CorvSetupLogic::ShowFailSafeMode(int32_t iValue)
{
    if (iValue == 4)
        combo(0).setListIndex(0);
    else if (iValue == 5)
        combo(0).setListIndex(1);
    combo(0).setBackColor(kGreen);
    set(0, kWorking, combo(0).ListIndex());
    set(0, kConfirmed, num(0, kWorking));
}

// ---- Single-row reads

bool CorvSetupLogic::readWord(int32_t reg, int16_t count)
{
    return ReadRegistersRetry(shell().glDeviceID, reg, count, 3, GetRetryWait());
}

int32_t CorvSetupLogic::replyWord(int k) const
{
    return MakeWord(uint8_t(core().gbyRxBuf.at(3 + 2 * k)), uint8_t(core().gbyRxBuf.at(4 + 2 * k)));
}

float CorvSetupLogic::probeCalPercent(int32_t raw) const
{
    if (lSpan_ == 0)
        throw SwitchDataError(QStringLiteral("The span is 0."));
    float p = float(shell().ProbeCal - raw) * 100.0f / float(lSpan_);
    return p < 0 ? 0.0f : p;
}

bool CorvSetupLogic::ReadSpanAndProbeCal()
{
    ShellState& sh = shell();
    lSpan_ = -1;
    sh.ProbeCal = -1;
    sh.FactProbeCal = -1;
    SetStatusPanel(QStringLiteral("Reading of span..."));
    if (readWord(12, 2)) {
        lSpan_ = std::abs(replyWord(0) - replyWord(1));
        lEmptyDist_ = replyWord(0);
    } else {
        SetStatusPanel(QStringLiteral("Reading of Span failed."));
    }
    const bool remote = isRemote();
    const int32_t model = sh.identity.ModelCode;
    const int32_t reg = remote ? 428 : 28;
    if (model == 26 || (model != 21 && remote && sensorVersion() > 127)) {
        sh.ProbeCal = lSpan_;
        SetStatusPanel(QStringLiteral("Reading of FactProbeCal..."));
        if (readWord(reg, 5)) {
            lProbeCalRaw_ = replyWord(0);
            sh.FactProbeCal = replyWord(4);
        } else {
            SetStatusPanel(QStringLiteral("Reading of FactProbeCal failed."));
        }
    } else {
        SetStatusPanel(QStringLiteral("Reading of ProbeCal..."));
        if (readWord(reg, 5)) {
            sh.ProbeCal = replyWord(0);
            sh.FactProbeCal = replyWord(4);
            lProbeCalRaw_ = sh.ProbeCal;
        } else {
            SetStatusPanel(QStringLiteral("Reading of ProbeCal failed."));
        }
    }
    if (lSpan_ < 0 || sh.ProbeCal < 0 || sh.FactProbeCal < 0) {
        SetStatusPanel(QStringLiteral("Reading of ProbeCal and Span failed."));
        return false;
    }
    SetStatusPanel(QStringLiteral("Reading of ProbeCal and Span was successful."));
    return true;
}

void CorvSetupLogic::readAParameter(int iIndex)
{
    const int n = iIndex;
    QString name;
    try {
        if (n == 2 || n == 3 || n == 4 || n == 11 || n == 16) {
            if (!ReadSpanAndProbeCal()) {
                combo(n).setBackColor(kRed);
                return;
            }
        }
        name = text(n, kLabel);
        SetStatusPanel(QStringLiteral("Reading of ") + name + QStringLiteral("..."));
        const QString ok = QStringLiteral("Reading of ") + name + QStringLiteral(" was successful.");
        const QString failed = QStringLiteral("Reading of ") + name + QStringLiteral(" failed.");
        ShellState& sh = shell();
        const bool old = sh.identity.oldAmpSoftVer;
        if (n == 0) {
            if (readWord(rowAddress(0), 1)) {
                const int32_t raw = replyWord(0);
                setValues(0, raw, raw);
                ShowFailSafeMode(raw);
                combo(0).setBackColor(kGreen);
                SetStatusPanel(ok);
            } else {
                combo(0).setBackColor(kRed);
                SetStatusPanel(failed);
            }
        } else if (n == 1) {
            ReadAutoManualBit();
            if (combo(2).Text() != kNA)
                readAParameter(2);
        } else if (n == 2) {
            if (ParameterRead(2, 2, 0, s(), old)) {
                if (lSpan_ == 0)
                    throw SwitchDataError(QStringLiteral("The span is 0."));
                const double v = SwitchPointPercent(int32_t(num(2, kWorking)), lSpan_, sh.identity.ModelCode,
                                                    isRemote(), ampVersion());
                setValues(2, v, v);
                combo(2).setText(Fmt(v, rowFormat(2)));
            }
        } else if (n == 3 || n == 4) {
            if (readWord(rowAddress(n), 1)) {
                const float p = probeCalPercent(replyWord(0));
                combo(n).setText(Fmt(p, rowFormat(n)));
                const QString w = combo(n).Text().replace(QLatin1Char(','), QLatin1Char('.')).trimmed();
                set(n, kWorking, w);
                set(n, kConfirmed, w);
                SetStatusPanel(ok);
                combo(n).setBackColor(kGreen);
            } else {
                SetStatusPanel(failed);
                combo(n).setBackColor(kRed);
            }
        } else if (n == 5 || n == 8 || n == 9) {
            if (ParameterRead(n, n, 0, s(), old))
                refreshDerivedDelays();
        } else if (n == 10) {
            readSpanChoice();
        } else if (n == 11) {
            // The ProbeCal in percent of the span, as the block read shows it.
            if (lSpan_ == 0)
                throw SwitchDataError(QStringLiteral("The span is 0."));
            showProbeCalRow();
            SetStatusPanel(ok);
        } else if (n == 12) {
            combo(12).setEnabled(true);
            const int32_t model = sh.identity.ModelCode;
            if (!isRemote() && IsSwitchKind2425(model)) {
                if (!readWord(61, 1))
                    return;
                if ((replyWord(0) >> 4) & 1) {
                    combo(12).setEnabled(false);
                    combo(12).setText(Fmt(1.1, rowFormat(12)));
                    const double w = num(12, kResolution) * 1.1;
                    setValues(12, w, w);
                    return;
                }
            }
            ParameterRead(12, 12, 0, s(), old);
        } else if (n == 16) {
            ParameterRead(16, 16, 0, s(), old);
        } else if (n == iSensRow_) {
            readSensitivity(ok, failed);
        } else {
            ParameterRead(n, n, 0, s(), old);
            ApplyRelay2Function(n);
        }
    } catch (const SwitchDataError&) {
        SetStatusPanel(QStringLiteral("Reading of ") + name + QStringLiteral(" was failed."));
    }
}

// Rows 6 and 7: the delay of row 5 as shown, divided by the multiplier shown in row 8 or 9.
void CorvSetupLogic::refreshDerivedDelays()
{
    for (auto [derived, multiplier, name] :
         {std::tuple{6, 8, SwitchRow::OnDivider}, std::tuple{7, 9, SwitchRow::OffDivider}}) {
        // Only where the row is a delay multiplier (not a cleaning row, not closed).
        if (!rowIs(multiplier, name))
            continue;
        if (combo(5).BackColor() != kGreen || combo(multiplier).BackColor() != kGreen)
            continue;
        const double divisor = LeadingDecimal(combo(multiplier).Text());
        if (divisor == 0 || !std::isfinite(divisor))
            throw SwitchDataError(QStringLiteral("Row %1 shows no divisor.").arg(multiplier));
        const float q = float(LeadingDecimal(combo(5).Text())) / float(divisor);
        const QString w = Fmt(q, QStringLiteral("0.00"));
        combo(derived).setBackColor(kGreen);
        set(derived, kWorking, w);
        combo(derived).setText(Fmt(LeadingDecimal(w), rowFormat(derived)));
    }
}

// Row 11: ProbeCal in percent of the span (above 0), both values and the text, green.
void CorvSetupLogic::showProbeCalRow()
{
    const double v = double(int64_t(shell().ProbeCal) * 100) / double(lSpan_);
    setValues(11, v, v);
    combo(11).setText(Fmt(v, QStringLiteral("0.00")));
    combo(11).setBackColor(kGreen);
}

void CorvSetupLogic::readSpanChoice()
{
    ShellState& sh = shell();
    if (!ParameterRead(10, 10, 0, s(), sh.identity.oldAmpSoftVer)) {
        combo(11).setBackColor(kRed);
        return;
    }
    if (lSpan_ <= 0) {
        combo(11).setBackColor(kRed);
        SetStatusPanel(lSpan_ < 0 ? QStringLiteral("Reading of Span failed.")
                                  : QStringLiteral("Invalid Span which is = 0."));
        return;
    }
    if (combo(11).BackColor() != kGreen)
        showProbeCalRow();
    if (combo(2).BackColor() != kGreen && combo(2).Text() != kNA && num(2, kWorking) >= 0) {
        const double v = SwitchPointPercent(int32_t(num(2, kWorking)), lSpan_, sh.identity.ModelCode, isRemote(),
                                            ampVersion());
        setValues(2, v, v);
        combo(2).setText(Fmt(v, QStringLiteral("0.00")));
        combo(2).setBackColor(kGreen);
    }
    if (combo(3).BackColor() == kGreen && combo(4).BackColor() == kGreen)
        return;
    SetStatusPanel(QStringLiteral("Reading of Sw on and Sw Off..."));
    if (!readWord(rowAddress(3), 2)) {
        combo(3).setBackColor(kRed);
        combo(4).setBackColor(kRed);
        return;
    }
    for (int k : {0, 1}) {
        const int row = 3 + k;
        const float p = probeCalPercent(replyWord(k));
        combo(row).setBackColor(kGreen);
        combo(row).setText(Fmt(p, rowFormat(row)));
        setValues(row, p, p);
    }
}

void CorvSetupLogic::readSensitivity(const QString& ok, const QString& failed)
{
    const int n = iSensRow_;
    double w = -1;
    const int32_t reg = rowAddress(n);
    if (reg == 12) {
        if (!ReadSpanAndProbeCal()) {
            SetStatusPanel(failed);
            combo(n).setBackColor(kRed);
        } else {
            if (lEmptyDist_ == 0)
                throw SwitchDataError(QStringLiteral("The empty distance is 0."));
            w = LeadingDecimal(Fmt(double(lSpan_) / double(lEmptyDist_) * 100.0, QStringLiteral("0.00")));
        }
    } else if (!readWord(reg, 2)) {
        SetStatusPanel(failed);
        combo(n).setBackColor(kRed);
    } else {
        w = std::max(0, lSensitivityMax_ - replyWord(0));
    }
    set(n, kWorking, w);
    if (w >= 0) {
        set(n, kConfirmed, w);
        combo(n).setText(Fmt(w / rowResolution(n), QStringLiteral("0.00")));
        SetStatusPanel(ok);
        combo(n).setBackColor(kGreen);
    }
}

// ---- Row write

namespace {

// A raw register value: refused (never sent) when it is no number or outside one register.
int32_t RawWord(double value)
{
    const double r = RoundHalfEven(value);
    if (!std::isfinite(r) || r < 0 || r > 65535)
        throw SwitchDataError(QStringLiteral("The value %1 does not fit a register. ").arg(value));
    return int32_t(r);
}

}  // namespace

bool CorvSetupLogic::invertedSwitchPoint() const
{
    const int32_t model = shell().identity.ModelCode;
    const bool remote = isRemote();
    const float v = ampVersion();
    return !(model == 21 || (!remote && v < 128.0f) || (remote && v < 726.0f));
}

int32_t CorvSetupLogic::percentRuleValue(double v) const
{
    const double q = invertedSwitchPoint() ? 100.0 - v : v;
    return int32_t(RoundHalfEven(q * double(lSpan_) / 100.0));
}

void CorvSetupLogic::showWorking(int n)
{
    ParamComboBox& box = combo(n);
    const double raw = num(n, kWorking);
    if (num(n, kType) == 1) {
        if (raw >= 0 && raw < box.ListCount())
            box.setListIndex(int(raw));
    } else {
        box.setText(Fmt(raw, rowFormat(n)));
    }
}

void CorvSetupLogic::ChangeParameter(int n)
{
    ParamComboBox& box = combo(n);
    if (!box.Enabled())
        return;
    QString name;
    try {
        ShellState& sh = shell();
        const bool remote = isRemote();
        const int32_t model = sh.identity.ModelCode;
        name = text(n, kLabel);
        const QString fmt = rowFormat(n);
        const bool list = num(n, kType) == 1;
        const bool percentRow = n == 2 || n == 3 || n == 4;
        if (!list && box.Text().trimmed().isEmpty()) {
            // An emptied row holds no value (it would be sent as 0): nothing is written, the row
            // shows the unit's value again and the status says which values the row takes.
            const QString lo = percentRow ? QStringLiteral("0") : text(n, kMin);
            const QString hi = percentRow
                ? QString::number(float(LeadingDecimal(combo(11).Text().replace(QLatin1Char(','), QLatin1Char('.')))))
                : text(n, kMax);
            SetStatusPanel(name + QStringLiteral(" must be >= ") + lo + QStringLiteral(" and <= ") + hi +
                           QStringLiteral(". Nothing was written."));
            const ParamCell& working = params().gvParamTable.at(kMenu, n, kWorking);
            if (!working.isEmpty() && !working.isNull())
                box.setText(Fmt(percentRow ? num(n, kWorking) : num(n, kWorking) / rowResolution(n), fmt));
            return;
        }
        if (percentRow && !ReadSpanAndProbeCal()) {
            box.setBackColor(kRed);
            box.setText(Fmt(num(n, kWorking), fmt));
            return;
        }
        if (!remote) {
            QString refusal;
            if (n == 5)
                refusal = QStringLiteral("You can adjust Delay via pot only.");
            else if (n == 0)
                refusal = QStringLiteral("You can adjust RelayMode via facial only.");
            else if (n == 2 && combo(1).ListIndex() == 0)
                refusal = QStringLiteral("You can adjust SwPoint via pot only.");
            if (!refusal.isEmpty()) {
                readAParameter(n);
                ApplyAppType(n);
                SetStatusPanel(refusal);
                return;
            }
        }
        const double v = list ? double(box.ListIndex())
                              : double(float(LeadingDecimal(box.Text().replace(QLatin1Char(','), QLatin1Char('.')))));
        if (!percentRow) {
            const double lo = num(n, kMin);
            const double hi = num(n, kMax);
            if (v < lo || v > hi) {
                SetStatusPanel(name + QStringLiteral(" must be >= ") + text(n, kMin) + QStringLiteral(" and <= ") +
                               text(n, kMax) + QStringLiteral("."));
                if (list) {
                    showWorking(n);
                } else {
                    box.setText(Fmt(num(n, kWorking) / rowResolution(n), fmt));
                }
                return;
            }
        } else {
            bool refused = false;
            const double p11 = LeadingDecimal(combo(11).Text().replace(QLatin1Char(','), QLatin1Char('.')));
            if (v < 0 || v > p11) {
                SetStatusPanel(name + QStringLiteral(" must be >= 0 and <= ") + QString::number(float(p11)) +
                               QStringLiteral("."));
                refused = true;
            }
            int32_t lo = 0;
            int32_t hi = lSpan_;
            bool limitsKnown = true;
            if (!remote) {
                if (!readWord(61, 1)) {
                    SetStatusPanel(QStringLiteral("Checking of Swith sensitivity status failed."));
                    refused = true;
                    limitsKnown = false;
                } else if ((replyWord(0) >> 4) & 1) {
                    hi = 4096;
                } else {
                    lo = 3800;
                    hi = 36568;
                }
            }
            if (limitsKnown) {
                set(n, kMin, lo);
                set(n, kMax, hi);
                if (!refused) {
                    const int32_t P = percentRuleValue(v);
                    if (P < lo || P > hi) {
                        SetStatusPanel(name + QStringLiteral(" must be >= ") + QString::number(lo) +
                                       QStringLiteral(" and <= ") + QString::number(hi) + QStringLiteral("."));
                        refused = true;
                    }
                }
            }
            if (refused) {
                box.setText(Fmt(num(n, kWorking), fmt));
                return;
            }
        }
        int32_t reg = rowAddress(n);
        if (n == 1) {
            writeAutoManual(reg, int16_t(v));
            return;
        }
        int32_t raw = 0;
        if (n == 0)
            raw = RawWord(v + 4);
        else if (n == 2)
            raw = RawWord(percentRuleValue(v));
        else if (n == 3 || n == 4)
            raw = RawWord(std::max(0.0, RoundHalfEven(double(sh.ProbeCal) - v * double(lSpan_) / 100.0)));
        else if (n == 10 || n == 13 || n == 14 || n == 15 || n == 16 || (n == 12 && model == 22))
            raw = RawWord(v);
        else if (n == iSensRow_) {
            const double r = RoundHalfEven(QString::number(v).toDouble());
            if (reg == 12) {
                raw = RawWord(double(lEmptyDist_) - double(lEmptyDist_) * r / 100.0);
                reg = 13;
            } else {
                raw = RawWord(std::max(0.0, double(lSensitivityMax_) - r * rowResolution(n)));
            }
        } else {
            raw = RawWord(v * rowResolution(n));
        }
        if (!WriteRegisterRetry(sh.glDeviceID, reg, raw, 3, GetRetryWait())) {
            box.setBackColor(kRed);
            SetStatusPanel(QStringLiteral("Changing of ") + name + QStringLiteral(" failed."));
            return;
        }
        box.setBackColor(kGreen);
        SetStatusPanel(QStringLiteral("Changing of ") + name + QStringLiteral(" was successful."));
        // The unit answers at its new speed from now on: the PC follows before it asks more.
        if (n == 14)
            followCommSpeed(int(v));
        ShowPausedNoteAfterChange(sh.glDeviceID, reg, name, DeviceIdList::instance().Text());
        if (!list)
            box.setText(Fmt(LeadingDecimal(box.Text().replace(QLatin1Char(','), QLatin1Char('.'))), fmt));
        set(n, kConfirmed, raw);
        set(n, kWorking, raw);
        ApplyRelay2Function(n);
        writeFollowUp(n, v);
    } catch (const SwitchDataError& e) {
        SetStatusPanel(e.text() + QStringLiteral("Changing of ") + name + QStringLiteral(" was failed."));
    }
}

void CorvSetupLogic::writeAutoManual(int32_t reg, int16_t raw)
{
    ShellState& sh = shell();
    const QString name = text(1, kLabel);
    auto failed = [&](const QString& part) {
        const double w = num(1, kWorking);
        if (w >= 0 && w < combo(1).ListCount())
            combo(1).setListIndex(int(w));
        combo(1).setBackColor(kRed);
        SetStatusPanel(QStringLiteral("Changing of ") + name + part);
    };
    if (!WriteRegisterBit(sh.glDeviceID, reg, raw, 4, name, -1, -1)) {
        failed(QStringLiteral(" for Sensor failed."));
        return;
    }
    if (raw == 1) {
        combo(2).setEnabled(false);
        combo(2).setText(kNA);
        combo(2).setBackColor(kWaiting);
        combo(3).setEnabled(true);
        combo(4).setEnabled(true);
    } else {
        if (isRemote()) {
            combo(2).setEnabled(true);
            readAParameter(2);
        } else {
            combo(2).setEnabled(false);
            combo(2).setText(kNA);
        }
        combo(3).setEnabled(false);
        combo(4).setEnabled(false);
    }
    if (!WriteRegisterRetry(sh.glDeviceID, 55, raw, 3, GetRetryWait())) {
        failed(QStringLiteral(" for Amp failed."));
        return;
    }
    combo(1).setBackColor(kGreen);
    SetStatusPanel(QStringLiteral("Changing of ") + name + QStringLiteral(" was successful."));
}

// What follows a successful write of row n (v the value the user gave).
void CorvSetupLogic::writeFollowUp(int n, double v)
{
    ShellState& sh = shell();
    auto shownNumber = [&](int row) {
        return LeadingDecimal(combo(row).Text().replace(QLatin1Char(','), QLatin1Char('.')));
    };
    // Row `derived` shows row `dividend` divided by `divisor`, where that is a delay multiplier.
    auto quotient = [&](int derived, int dividend, int divisor) {
        if (!rowIs(divisor, divisor == 8 ? SwitchRow::OnDivider : SwitchRow::OffDivider))
            return;
        const double d = shownNumber(divisor);
        if (d == 0 || !std::isfinite(d))
            throw SwitchDataError(QStringLiteral("Row %1 shows no divisor. ").arg(divisor));
        combo(derived).setText(Fmt(shownNumber(dividend) / d, rowFormat(derived)));
    };
    if (n == iSensRow_) {
        // The Tx Setup screen shows the same sensitivity or span.
        if (ParameterScreen* tx = OpenScreen(FormId::TxSetup, kTxSetupOpen))
            tx->cmdFunction_Click(0);
        return;
    }
    switch (n) {
    case 2: {
        setValues(2, v, v);
        if (sh.identity.ModelCode == 26 && num(1, kWorking) == 0) {
            float w = 0;
            if (v > 50)
                w = float(0.74 * v + 1);
            else if (v > 10)
                w = float(0.74 * v + 0.5);
            else
                w = float((v - 2) * 7.5 / 8);
            const double q = RoundHalfEven((100.0 - double(w)) * double(lSpan_) / 100.0);
            if (q >= 0 && q < lSpan_)
                WriteRegisterRetry(sh.glDeviceID, 36, int32_t(q), 3, GetRetryWait());
        }
        readAParameter(3);
        readAParameter(4);
        break;
    }
    case 3:
    case 4:
        setValues(n, v, v);
        break;
    case 5:
        quotient(6, 5, 8);
        quotient(7, 5, 9);
        lCleanValue_[0] = int32_t(RoundHalfEven(num(5, kWorking)));
        break;
    case 8:
        quotient(6, 5, 8);
        lCleanValue_[1] = int32_t(RoundHalfEven(num(8, kWorking)));
        break;
    case 9:
        quotient(7, 5, 9);
        lCleanValue_[2] = int32_t(RoundHalfEven(num(9, kWorking)));
        break;
    case 10: {
        const int32_t old = lSpan_;
        ReadSpanAndProbeCal();
        if (lSpan_ < 1)
            break;
        combo(11).setText(Fmt(double(sh.ProbeCal) / double(lSpan_) * 100.0, rowFormat(11)));
        for (int row : {2, 3, 4, 18, 19})
            combo(row).setText(Fmt(shownNumber(row) * double(old) / double(lSpan_), rowFormat(row)));
        break;
    }
    case 13:
        if (isRemote() && IsSwitchKind2425(sh.identity.ModelCode)) {
            const int32_t t = v == 0 ? 0 : 1;
            if (!WriteRegisterRetry(sh.glDeviceID, 471, t, 3, GetRetryWait())) {
                SetStatusPanel(QStringLiteral("Changing of Probe Type failed."));
            } else if (ParameterScreen* factory = OpenScreen(FormId::Factory, kFactoryOpen)) {
                // The Factory screen's probe-type row.
                if (ParamComboBox* probeType = factory->cboParameter(15))
                    probeType->setListIndex(t);
            }
        }
        break;
    default:
        break;
    }
}

// The unit talks at the speed of list index `index` now: the reply time-out follows it, and on
// a direct serial line the PC's port changes over too (its parity kept); other links carry the
// unit's speed on their far side and keep their port as it is.
void CorvSetupLogic::followCommSpeed(int index)
{
    ShellState& sh = shell();
    core().gbyResponseTime = index == 0 ? 3 : (index == 1 ? 1 : 0);
    UpdateReplyTimeout();
    CommPort* port = core().MSComm1.data();
    if (sh.gbyCommType == 0 && port && index >= 0 && index < kSpeedEntries.size()) {
        QString parity = port->settings().section(QLatin1Char(','), 1, 1).trimmed();
        if (parity.isEmpty())
            parity = QStringLiteral("n");
        const QString settings = kSpeedEntries[index] + QLatin1Char(',') + parity + QStringLiteral(",8,1");
        if (port->setSettings(settings))
            sh.gsCommSettings = port->settings();
        else
            SetStatusPanel(StatusPanel() + QStringLiteral(" The PC port could not be set to ") + settings +
                           QStringLiteral(": ") + port->lastErrorText());
    }
    if (MainShell* main = MainShell::current())
        main->setMainTitle(true, sh.identity.ModelCode);
}

// ---- Block read

bool CorvSetupLogic::blockRdData()
{
    ShellState& sh = shell();
    const bool remote = isRemote();
    const int32_t model = sh.identity.ModelCode;
    bool result = true;
    QString failText;
    try {
        lRawValue_.fill(-1);
        followUpError_.clear();
        for (int n = 0; n < kRawRows; ++n) {
            combo(n).setTag(QString());
            if (shown(n))
                combo(n).setBackColor(kWaiting);
        }
        setLampFill(kLampWhite);
        SetStatusPanel(remote ? QStringLiteral("Reading Amp data...") : QStringLiteral("Reading data..."));

        const bool ampRead = ReadRegistersRetry(sh.glDeviceID, kAmpBlockStart, kAmpBlockCount, 2, GetRetryWait());
        if (unloaded_)
            return false;
        if (!ampRead) {
            result = false;
            failText = remote ? QStringLiteral("Reading of Amp data failed.") : QStringLiteral("Reading of data failed.");
            SetStatusPanel(failText);
        } else {
            const QByteArray amp = core().gbyRxBuf.mid(3, 2 * kAmpBlockCount);
            const int32_t r12 = AmpBlockWord(amp, 12);
            const int32_t r13 = AmpBlockWord(amp, 13);
            lSpan_ = std::abs(r12 - r13);
            lEmptyDist_ = r12;
            for (int n = 0; n < kRawRows; ++n) {
                if (!shown(n))
                    continue;
                const int32_t address = rowAddress(n);
                if (address < 400)
                    lRawValue_[size_t(n)] = AmpBlockValue(amp, address);
            }
            if (ampVersion() >= 740.0f && IsCleaningModel(model)) {
                // The cleaning words come from the registers the rows write (the cleaning time
                // from 40, where it is written, so that a written time reads back).
                const int regs[] = {rowAddress(5), rowAddress(8), rowAddress(9)};
                for (int k = 0; k < 3; ++k)
                    if (regs[k] >= kAmpBlockStart && regs[k] < kAmpBlockStart + kAmpBlockCount)
                        lCleanValue_[size_t(k)] = AmpBlockWord(amp, regs[k]);
            }
            if (!remote) {
                lProbeCalRaw_ = AmpBlockWord(amp, 28);
                sh.FactProbeCal = AmpBlockWord(amp, 32);
                const int32_t status = AmpBlockValue(amp, 61);
                const QString bits = Dec2Bin16(status);
                setSw4Smart(bits);
                blStatusLo_ = bits.at(bits.size() - 4) != QLatin1Char('1');
            } else {
                SetStatusPanel(QStringLiteral("Reading Sensor data..."));
                const int32_t start = SensorBlockStart(model);
                const bool sensorRead = ReadRegistersRetry(sh.glDeviceID, start, kSensorBlockCount, 2, GetRetryWait());
                if (unloaded_)
                    return false;
                if (!sensorRead) {
                    result = false;
                    failText = QStringLiteral("Reading of Sensor data failed.");
                    SetStatusPanel(failText);
                } else {
                    const QByteArray sensor = core().gbyRxBuf.mid(3, 2 * kSensorBlockCount);
                    lProbeCalRaw_ = SensorBlockValue(sensor, start, 428);
                    sh.FactProbeCal = SensorBlockValue(sensor, start, 432);
                    for (int n = 0; n < kRawRows; ++n) {
                        if (!shown(n))
                            continue;
                        const int32_t address = rowAddress(n);
                        if (address >= 400)
                            lRawValue_[size_t(n)] = SensorBlockValue(sensor, start, address);
                    }
                }
            }
        }
        if (result) {
            const bool spanIsCal = (remote && sensorVersion() > 127.0 && model != 21) || model == 26;
            sh.ProbeCal = spanIsCal ? lSpan_ : lProbeCalRaw_;
        }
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

// ---- Display pass

bool CorvSetupLogic::PlotData()
{
    ShellState& sh = shell();
    const bool remote = isRemote();
    const int32_t model = sh.identity.ModelCode;
    SetStatusPanel(QStringLiteral("Plotting data..."));
    try {
        // Row 0: the relay mode.
        if (lRawValue_[0] == 4 || lRawValue_[0] == 5) {
            const int index = lRawValue_[0] - 4;
            combo(0).setListIndex(index);
            setValues(0, index, index);
            combo(0).setBackColor(kGreen);
        }
        // Row 1: Auto or Manual from bit 4.
        if (lRawValue_[1] >= 0) {
            const int bit = (lRawValue_[1] >> 4) & 1;
            lRawValue_[1] = bit;
            combo(1).setListIndex(bit);
            combo(1).setBackColor(kGreen);
        }
        const int mode = combo(1).ListIndex();
        if (mode == 1) {
            combo(2).setEnabled(false);
            combo(2).setText(kNA);
            combo(2).setBackColor(kWaiting);
            combo(3).setEnabled(true);
            combo(4).setEnabled(true);
        } else if (mode == 0) {
            if (remote) {
                combo(2).setEnabled(true);
                combo(2).setText(QString());
            } else {
                combo(2).setText(kNA);
                combo(2).setBackColor(kWaiting);
            }
            combo(3).setEnabled(false);
            combo(4).setEnabled(false);
        }
        // Rows 3 and 4: switch-on and switch-off points in percent of the span below ProbeCal.
        const int32_t probeCal = sh.ProbeCal;
        for (int n : {3, 4}) {
            const int32_t raw = lRawValue_[size_t(n)];
            if (probeCal > 0 && lSpan_ > 0 && raw > 0) {
                float p = float(probeCal - raw) * 100.0f / float(lSpan_);
                if (p < 0)
                    p = 0;
                setValues(n, p, p);
                combo(n).setText(Fmt(p, rowFormat(n)));
                combo(n).setBackColor(kGreen);
            }
        }
        // Row 2: the switch point.
        if (model == 26) {
            combo(2).setText(combo(3).Text());
            set(2, kWorking, num(3, kWorking));
            set(2, kConfirmed, num(3, kWorking));
            combo(2).setBackColor(combo(3).BackColor());
        } else if (lRawValue_[2] >= 0 && lSpan_ > 0) {
            const double p = SwitchPointPercent(lRawValue_[2], lSpan_, model, remote, ampVersion());
            setValues(2, p, p);
            if (combo(2).Text() != kNA)
                combo(2).setText(Fmt(p, rowFormat(2)));
            combo(2).setBackColor(kGreen);
        }
        bool skipNext = false;
        for (int n = 5; n < kRawRows; ++n) {
            if (skipNext) {
                skipNext = false;
                continue;
            }
            if (!shown(n) || lRawValue_[size_t(n)] < 0)
                continue;
            // The application type has already drawn its Sensitivity or HiSpan row.
            if (n == iSensRow_ && iAppTypeRow_ < n && combo(iAppTypeRow_).BackColor() == kGreen
                && (combo(iAppTypeRow_).Text() == QLatin1String("Switch")
                    || combo(iAppTypeRow_).Text() == QLatin1String("Density")))
                continue;
            plotRow(n, skipNext);
            plotFollowUps(n);
        }
    } catch (const SwitchDataError& e) {
        ShowStatusWithPrefix(QStringLiteral("PlotData"), 0, e.text());
        return false;
    }
    return true;
}

void CorvSetupLogic::plotRow(int n, bool& skipNext)
{
    ShellState& sh = shell();
    const int32_t model = sh.identity.ModelCode;
    const int32_t raw = lRawValue_[size_t(n)];
    ParamComboBox& box = combo(n);
    if (n == 11 && lSpan_ > 0) {
        showProbeCalRow();
        return;
    }
    if (n == 16 && model == 26) {
        set(n, kWorking, 1);
        box.setListIndex(0);
        return;
    }
    if (n == 18 && lSpan_ > 0) {
        double p18 = double(sh.ProbeCal - lRawValue_[19]) * 100.0 / double(lSpan_);
        double p19 = double(sh.ProbeCal - lRawValue_[18]) * 100.0 / double(lSpan_);
        p18 = std::max(p18, 0.0);
        p19 = std::max(p19, 0.0);
        set(18, kWorking, p18);
        set(19, kWorking, p19);
        box.setText(Fmt(p18, QStringLiteral("0.00")));
        combo(19).setText(Fmt(p19, QStringLiteral("0.00")));
        box.setBackColor(kGreen);
        combo(19).setBackColor(kGreen);
        skipNext = true;
        return;
    }
    if (n == 22 && sh.FactProbeCal >= 0) {
        const double fact = sh.FactProbeCal;
        const double p = fact != 0 ? (1.0 - std::abs(fact - double(lProbeCalRaw_)) / fact) * 100.0 : 0.0;
        const QString shownText = Fmt(p, QStringLiteral("0.00"));
        set(n, kWorking, shownText);
        set(n, kConfirmed, shownText);
        box.setText(shownText);
        box.setBackColor(kGreen);
        return;
    }
    if (num(n, kUnits) == double(UnitsTemperature)) {
        box.setText(Fmt(double(raw - 2732) / rowResolution(n), rowFormat(n)));
        box.setBackColor(kGreen);
        return;
    }
    if (num(n, kType) == 1) {
        if (raw < box.ListCount()) {
            box.setListIndex(raw);
            box.setBackColor(kGreen);
            ApplyAppType(n);
            ApplyRelay2Function(n);
        }
        return;
    }
    const QString shownText = Fmt(double(raw) / rowResolution(n), rowFormat(n));
    box.setText(shownText);
    box.setBackColor(kGreen);
    if (text(n, kLabel) == QLatin1String("Gain")) {
        lGain_ = int32_t(RoundHalfEven(LeadingDecimal(shownText)));
        setRly2Params(model);
        // The relay-2 row came first and placed the cleaning rows for its function; the new
        // limits must not move them back.
        if (shown(23) && lRawValue_[23] >= 0 && num(23, kType) == 1)
            ApplyRelay2Function(23);
    }
}

void CorvSetupLogic::plotFollowUps(int n)
{
    ShellState& sh = shell();
    const bool remote = isRemote();
    const int32_t model = sh.identity.ModelCode;
    if (n == 7) {
        if (remote && sensorVersion() > 127.0 && num(7, kWorking) == 0) {
            set(7, kWorking, num(6, kWorking));
            set(7, kConfirmed, num(6, kWorking));
            combo(7).setText(combo(6).Text());
        }
    } else if (n == 8 || n == 9) {
        if (text(n, kLabel).toUpper().contains(QLatin1String("DIV")) && lRawValue_[size_t(n)] > 0
            && !combo(n - 2).Enabled()) {
            const double delay = num(5, kWorking) / rowResolution(5);
            combo(n - 2).setText(Fmt(delay / std::pow(2.0, lRawValue_[size_t(n)]), QStringLiteral("0.00")));
        }
    } else if (n == 12) {
        combo(12).setEnabled(true);
        if (!remote && IsSwitchKind2425(model) && !blStatusLo_) {
            combo(12).setEnabled(false);
            combo(12).setText(Fmt(1.1, rowFormat(12)));
            const double working = num(12, kResolution) * 1.1;
            setValues(12, working, working);
        }
    } else if (n == 24) {
        if (!remote)
            combo(24).setEnabled(blStatusLo_);
    }
}

// ---- Application type

void CorvSetupLogic::ApplyAppType(int iRow)
{
    if (iRow != iAppTypeRow_)
        return;
    ShellState& sh = shell();
    const int32_t model = sh.identity.ModelCode;
    try {
        ParamComboBox& row = combo(iAppTypeRow_);
        const int dep = iSensRow_;
        const QString appText = row.Text();
        if (model == 26 && !row.Tag().isEmpty()
            && (appText.contains(QLatin1String("Boom")) || appText.contains(QLatin1String("Block")))) {
            const int32_t value = appText.contains(QLatin1String("Block")) ? 15000 : 45000;
            const QString metres = FormatGeneral(value / 1000.0);
            if (WriteRegisterRetry(sh.glDeviceID, kEmptyDistRegister26, value, 3, GetRetryWait())) {
                SetStatusPanel(QStringLiteral("Changing Empty Dist to ") + metres + QStringLiteral("m was successful."));
                if (sh.gFormOpen[2] != 0) {
                    if (auto* tx = dynamic_cast<ParameterScreen*>(FormRegistry::instance().form(FormId::TxSetup))) {
                        int32_t shownValue = value;
                        ParameterUpdate(11, shownValue, 2, *tx);
                    }
                }
            } else {
                SetStatusPanel(QStringLiteral("Changing Empty Dist to ") + metres + QStringLiteral("m failed."));
            }
            if (unloaded_)
                return;
        }
        const bool isSwitch = appText == QLatin1String("Switch");
        const bool isDensity = appText == QLatin1String("Density");
        if (row.BackColor() != kGreen || (!isSwitch && !isDensity)) {
            showRow(dep, false);
            c_.cmdAutoset.visible = isDensity;
            c_.cmdReCalAppParams.visible = isDensity;
            changed();
            return;
        }
        set(dep, kWorking, -1);
        if (isSwitch) {
            const int32_t address = model == 26 ? 4007 : 481;
            set(dep, kAddressNew, address);
            set(dep, kResolution, model == 26 ? 7.5 : 2.55);
            set(dep, kLabel, QStringLiteral("Sensitivity"));
            if (ReadRegistersRetry(sh.glDeviceID, address, 1, 3, GetRetryWait())) {
                const int32_t reg = MakeWord(uint8_t(core().gbyRxBuf[3]), uint8_t(core().gbyRxBuf[4]));
                set(dep, kWorking, std::max(lSensitivityMax_ - reg, 0));
            }
            if (unloaded_)
                return;
            c_.cmdAutoset.visible = false;
            c_.cmdReCalAppParams.visible = false;
            set(dep, kMin, 0);
        } else {
            set(dep, kAddressNew, 12);
            set(dep, kResolution, 1);
            set(dep, kLabel, QStringLiteral("HiSpan"));
            if (lEmptyDist_ == 0)
                throw SwitchDataError(QStringLiteral("HiSpan: the empty distance is 0."));
            set(dep, kWorking, Fmt(double(lSpan_) / double(lEmptyDist_) * 100.0, QStringLiteral("0.00")));
            c_.cmdAutoset.visible = true;
            c_.cmdReCalAppParams.visible = true;
            set(dep, kMin, 10);
        }
        params().gvParamTable.set(kMenu, dep, kAddressDec, params().gvParamTable.at(kMenu, dep, kAddressNew));
        set(dep, kMax, 100);
        set(dep, kFormat, QStringLiteral("0.00"));
        params().gvParamTable.set(kMenu, dep, kConfirmed, params().gvParamTable.at(kMenu, dep, kWorking));
        set(dep, kSuffix, QStringLiteral("(%)"));
        label(dep).setCaption(text(dep, kLabel) + QStringLiteral("(%)") + QStringLiteral(":"));
        // The row is hidden by the table until here: it takes the kind of its table row (a
        // typed value) before it shows a value.
        combo(dep).setShowDropButtonWhen(num(dep, kType) == 1 ? kDropButtonFocus : kDropButtonNever);
        const double working = num(dep, kWorking);
        if (working >= 0) {
            combo(dep).setBackColor(row.BackColor());
            combo(dep).setText(Fmt(working / rowResolution(dep), QStringLiteral("0.00")));
        }
        showRow(dep, true);
        changed();
    } catch (const SwitchDataError& e) {
        // The follow-up ends where it stands; the reason goes to panel 1 and stays there when a
        // block read runs it.
        ShowStatusWithPrefix(QStringLiteral("ApplyAppType"), 0, e.text());
        followUpError_ = StatusPanel();
        changed();
    }
}

}  // namespace vz::sw
