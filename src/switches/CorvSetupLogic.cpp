// The switch set-up window's logic: construction, the cells and rows it works on, load,
// activation and unload, the two layouts and the row events. The other stages live in their
// own files (see CorvSetupLogic.h).

#include "switches/CorvSetupLogic.h"
#include "switches/CorvCommon.h"

#include "core/EntryFilters.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/Timing.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/SwitchRegisters.h"

#include <cmath>

namespace vz::sw {

using namespace corv;

namespace {

// A saved record's value of a row kept as the register last read (-1: none read, saved empty).
// The cells of a record are made in place: a cell moved into the optional made GCC, under the
// sanitizers, warn that the alternatives it does not hold might be copied unset.
std::optional<ParamCell> heldRegisterRecord(int32_t held)
{
    if (held < 0)
        return std::optional<ParamCell>(std::in_place);
    return std::optional<ParamCell>(std::in_place, held);
}

}  // namespace

// ---- The logic

CorvSetupLogic::CorvSetupLogic(CorvSetupView& view)
    : view_(view)
    , c_(DesignControls())
{
    lRawValue_.fill(-1);
    registerHeld_.fill(-1);
}

std::optional<ParamCell> CorvSetupLogic::recordValue(int n) const
{
    using enum SwitchRow;
    if (n < 0 || n >= kRawRows)
        return std::nullopt;
    const ParamCell& working = params().gvParamTable.at(kMenu, n, kWorking);
    if (working.isEmpty() || working.isNull())
        return std::nullopt;
    const SwitchRow row = rowName(n);
    if (n == iSensRow_) {
        // A restore writes the row to the sensitivity register of the unit's model
        // (recordRegister), which keeps the maximum less the shown count; the span share
        // (HiSpan) goes to register 13, which a record, naming only the row, cannot name: it is
        // saved without a value.
        if (rowAddress(n) != SensitivityRegister(shell().identity.ModelCode))
            return std::optional<ParamCell>(std::in_place);
        return heldRegisterRecord(registerHeld_[size_t(n)]);
    }
    if (row == SwitchPoint || row == SwitchOn || row == SwitchOff || row == LogMin || row == LogMax)
        return heldRegisterRecord(registerHeld_[size_t(n)]);
    if (temperatureRow(n) && working.isNumber())
        return std::optional<ParamCell>(std::in_place, working.toNumber() - kTemperatureOffset);
    return std::nullopt;
}

std::optional<int32_t> CorvSetupLogic::recordRegister(int n) const
{
    if (n != iSensRow_)
        return std::nullopt;
    return SensitivityRegister(shell().identity.ModelCode);
}

bool CorvSetupLogic::keptInRecords(int n) const
{
    return n != iSensRow_ || rowAddress(n) == SensitivityRegister(shell().identity.ModelCode);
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
    const bool ok = cell.isNumber() || (cell.isText() && NumericText(cell.toText()).has_value());
    if (!ok)
        throw SwitchDataError(QStringLiteral("The address \"%1\" of row %2 is not a number.").arg(cell.toText()).arg(row));
    return int32_t(std::lround(cell.toNumber()));
}

double CorvSetupLogic::rowResolution(int row) const
{
    const ParamCell& cell = params().gvParamTable.at(kMenu, row, kResolution);
    const double r = cell.toNumber();
    if (!(cell.isNumber() || (cell.isText() && NumericText(cell.toText()))) || r == 0.0 || !std::isfinite(r))
        throw SwitchDataError(QStringLiteral("The resolution \"%1\" of row %2 is no divisor.").arg(cell.toText()).arg(row));
    return r;
}

bool CorvSetupLogic::temperatureRow(int row) const
{
    return num(row, kUnits) == double(UnitsTemperature);
}

double CorvSetupLogic::shownOfRaw(int row, double raw) const
{
    return temperatureRow(row) ? TemperatureShownOfRaw(raw, rowResolution(row)) : raw / rowResolution(row);
}

double CorvSetupLogic::rawOfShown(int row, double shown) const
{
    return temperatureRow(row) ? TemperatureRawOfShown(shown, rowResolution(row)) : shown * rowResolution(row);
}

// The map gives a temperature row's limits in kelvin (tenths of a kelvin / resolution).
double CorvSetupLogic::shownLimit(int row, int column) const
{
    return temperatureRow(row) ? TemperatureShownLimit(num(row, column), rowResolution(row)) : num(row, column);
}

QString CorvSetupLogic::shownLimitText(int row, int column) const
{
    return temperatureRow(row) ? FormatGeneral(shownLimit(row, column)) : text(row, column);
}

SwitchRow CorvSetupLogic::rowName(int n) const
{
    if (n < 0 || n >= kRows)
        return SwitchRow::None;
    const SwitchRow name = SwitchRowOf(n, text(n, kLabel), text(n, kAddressName));
    // Model 21 holds its application type in row 12, a copy of row 27, which then serves as none.
    if (name == SwitchRow::AppType && n != iAppTypeRow_)
        return SwitchRow::None;
    return name;
}

bool CorvSetupLogic::rowIs(int n, SwitchRow row) const
{
    if (rowName(n) != row)
        return false;
    switch (row) {
    case SwitchRow::Relay2Function:
    case SwitchRow::OnDivider:
    case SwitchRow::OffDivider:
        // The cleaning rows need not be open (the relay-2 follow-up shows them, not the table);
        // these only while the table shows them.
        return num(n, kAddressDec) > 0;
    default:
        return true;
    }
}

int CorvSetupLogic::rowOf(SwitchRow row) const
{
    for (int n = 0; n < kRows; ++n)
        if (rowIs(n, row))
            return n;
    return -1;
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
    // The number boxes' character rule ("," goes in as "."); degrees Celsius go below zero: a
    // temperature row takes a sign.
    NumberKeyPress(key, temperatureRow(n));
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

// ---- Lamps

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

}  // namespace vz::sw
