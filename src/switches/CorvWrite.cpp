// The switch window's row write: the checks of a row's value, its raw register value by the
// row's rule, the write, and what follows a successful write.

#include "switches/CorvSetupLogic.h"
#include "switches/CorvCommon.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/Timing.h"
#include "params/DeviceList.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/Pause.h"
#include "params/SwitchRegisters.h"
#include "platform/ports/CommPort.h"
#include "shell/MainShell.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vz::sw {

using namespace corv;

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

// A changed row the user leaves: each rule that may refuse the entry in turn, then the raw
// register value by the row's rule and the write.
void CorvSetupLogic::ChangeParameter(int n)
{
    ParamComboBox& box = combo(n);
    if (!box.Enabled())
        return;
    // A row the program does not know is written by no rule of this window.
    if (RefuseRowNotKnown(kMenu, n, box, shell().identity.oldAmpSoftVer, RowAccess::Write))
        return;
    QString name;
    try {
        const bool remote = isRemote();
        name = text(n, kLabel);
        const RowEntry e = rowEntry(n, name);
        if (refusedEmpty(e))
            return;
        if (e.percentRow && !ReadSpanAndProbeCal()) {
            box.setBackColor(kRed);
            putBack(e);
            return;
        }
        if (!remote && refusedOnTheUnit(e))
            return;
        // A typed row's text must be one number as a whole ("," read as "."): one that is not
        // ("4.0.1") is refused like a number outside the row's limits, never cut to its start.
        // Not a number: NaN, which every limit check refuses.
        const double typed = e.list ? std::nan("") : NumericText(box.Text()).value_or(std::nan(""));
        if (refusedNotWhole(e, typed))
            return;
        const double v = e.list ? double(box.ListIndex()) : double(float(typed));
        if (e.percentRow ? refusedPercent(e, v, remote) : refusedOutsideLimits(e, v))
            return;
        int32_t reg = rowAddress(n);
        if (e.row == SwitchRow::AutoManual) {
            writeAutoManual(reg, int16_t(v));
            return;
        }
        const int32_t raw = rawValue(e, v, reg);
        writeRaw(e, v, typed, reg, raw);
    } catch (const SwitchDataError& e) {
        SetStatusPanel(e.text() + QStringLiteral("Changing of ") + name + QStringLiteral(" was failed."));
    }
}

CorvSetupLogic::RowEntry CorvSetupLogic::rowEntry(int n, const QString& name)
{
    RowEntry e;
    e.n = n;
    e.name = name;
    e.fmt = rowFormat(n);
    e.list = num(n, kType) == 1;
    e.row = rowName(n);
    e.percentRow = e.row == SwitchRow::SwitchPoint || e.row == SwitchRow::SwitchOn || e.row == SwitchRow::SwitchOff;
    const ParamCell& working = params().gvParamTable.at(kMenu, n, kWorking);
    e.unitValue = !working.isEmpty() && !working.isNull();
    e.shownBefore = combo(n).ShownText();
    return e;
}

// A refused entry puts back what the row showed before it (PutBackRow): the unit's value where
// the row holds one read or written since its table was loaded, otherwise the text it showed
// (after the Info screen's Read All the table is loaded afresh and holds none).
void CorvSetupLogic::putBack(const RowEntry& e)
{
    ParamComboBox& box = combo(e.n);
    if (!e.unitValue) {
        PutBackRow(box, std::nullopt, e.shownBefore);
        return;
    }
    // The unit's value: a percent row's percentage, a list row's entry, any other row's value
    // as the row shows values, in the row's picture.
    const double working = num(e.n, kWorking);
    if (e.percentRow)
        box.setText(Fmt(working, e.fmt));
    else if (e.list)
        showWorking(e.n);
    else
        box.setText(Fmt(shownOfRaw(e.n, working), e.fmt));
}

// An emptied row holds no value (it would be sent as 0): nothing is written, the row shows the
// unit's value again and the status says which values the row takes.
bool CorvSetupLogic::refusedEmpty(const RowEntry& e)
{
    if (e.list || !combo(e.n).Text().trimmed().isEmpty())
        return false;
    const QString lo = e.percentRow ? QStringLiteral("0") : shownLimitText(e.n, kMin);
    const QString hi = e.percentRow ? QString::number(float(LeadingDecimal(combo(11).Text())))
                                    : shownLimitText(e.n, kMax);
    SetStatusPanel(e.name + QStringLiteral(" must be >= ") + lo + QStringLiteral(" and <= ") + hi +
                   QStringLiteral(". Nothing was written."));
    putBack(e);
    return true;
}

// A unit that is not remote takes Delay, RelayMode and a potted switch point on the unit
// itself: the row shows the unit's value again.
bool CorvSetupLogic::refusedOnTheUnit(const RowEntry& e)
{
    using enum SwitchRow;
    QString refusal;
    if (e.row == Delay)
        refusal = QStringLiteral("You can adjust Delay via pot only.");
    else if (e.row == RelayMode)
        refusal = QStringLiteral("You can adjust RelayMode via facial only.");
    else if (e.row == SwitchPoint && combo(1).ListIndex() == 0)
        refusal = QStringLiteral("You can adjust SwPoint via pot only.");
    if (refusal.isEmpty())
        return false;
    readAParameter(e.n);
    ApplyAppType(e.n);
    SetStatusPanel(refusal);
    return true;
}

// A row whose picture shows no decimals takes whole numbers only, as every parameter row does:
// "3.5" or "2.0" is refused, never rounded to what the user did not type.
bool CorvSetupLogic::refusedNotWhole(const RowEntry& e, double typed)
{
    ParamComboBox& box = combo(e.n);
    if (std::isnan(typed) || RowNumberRule(kMenu, e.n) != NumberRule::WholeTyped
        || NumericText(box.Text(), NumberRule::WholeTyped))
        return false;
    SetStatusPanel(WholeRowRefusalText(label(e.n).Caption(), box.Text()));
    putBack(e);
    return true;
}

// Any row but a percent row: the value within the row's limits, as the row shows values.
bool CorvSetupLogic::refusedOutsideLimits(const RowEntry& e, double v)
{
    const double lo = shownLimit(e.n, kMin);
    const double hi = shownLimit(e.n, kMax);
    if (v >= lo && v <= hi)
        return false;
    SetStatusPanel(e.name + QStringLiteral(" must be >= ") + shownLimitText(e.n, kMin) +
                   QStringLiteral(" and <= ") + shownLimitText(e.n, kMax) + QStringLiteral("."));
    putBack(e);
    return true;
}

// A percent row (switch point, on, off): the percentage within 0 and row 11's, and its raw
// value within the limits the unit's sensitivity gives (a unit that is not remote is asked).
bool CorvSetupLogic::refusedPercent(const RowEntry& e, double v, bool remote)
{
    bool refused = false;
    const double p11 = LeadingDecimal(combo(11).Text());
    if (!(v >= 0 && v <= p11)) {
        SetStatusPanel(e.name + QStringLiteral(" must be >= 0 and <= ") + QString::number(float(p11)) +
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
        set(e.n, kMin, lo);
        set(e.n, kMax, hi);
        if (!refused) {
            const int32_t P = percentRuleValue(v);
            if (P < lo || P > hi) {
                SetStatusPanel(e.name + QStringLiteral(" must be >= ") + QString::number(lo) +
                               QStringLiteral(" and <= ") + QString::number(hi) + QStringLiteral("."));
                refused = true;
            }
        }
    }
    if (refused)
        putBack(e);
    return refused;
}

// The raw register value of v by the row's rule; the sensitivity of a span row goes to
// register 13 instead (reg changes).
int32_t CorvSetupLogic::rawValue(const RowEntry& e, double v, int32_t& reg)
{
    using enum SwitchRow;
    const SwitchRow row = e.row;
    if (row == RelayMode)
        return RawWord(v + 4);
    if (row == SwitchPoint)
        return RawWord(percentRuleValue(v));
    if (row == SwitchOn || row == SwitchOff)
        return RawWord(std::max(0.0, RoundHalfEven(double(shell().ProbeCal) - v * double(lSpan_) / 100.0)));
    if (row == SpanSelect || row == OperatingMode || row == CommSpeed || row == Protocol || row == ProbeType
        || row == VibratePower)
        return RawWord(v);  // the list index itself
    if (row == Sensitivity) {
        const double r = RoundHalfEven(QString::number(v).toDouble());
        if (reg == 12) {
            const int32_t raw = RawWord(double(lEmptyDist_) - double(lEmptyDist_) * r / 100.0);
            reg = 13;
            return raw;
        }
        return RawWord(std::max(0.0, double(lSensitivityMax_) - r * rowResolution(e.n)));
    }
    return RawWord(rawOfShown(e.n, v));
}

// The write of the raw value and what follows a successful one.
void CorvSetupLogic::writeRaw(const RowEntry& e, double v, double typed, int32_t reg, int32_t raw)
{
    ShellState& sh = shell();
    ParamComboBox& box = combo(e.n);
    if (!WriteRegisterRetry(sh.glDeviceID, reg, raw, 3, GetRetryWait())) {
        box.setBackColor(kRed);
        SetStatusPanel(QStringLiteral("Changing of ") + e.name + QStringLiteral(" failed."));
        return;
    }
    box.setBackColor(kGreen);
    SetStatusPanel(QStringLiteral("Changing of ") + e.name + QStringLiteral(" was successful."));
    // The unit answers at its new speed from now on: the PC follows before it asks more.
    if (e.row == SwitchRow::CommSpeed)
        followCommSpeed(int(v));
    ShowPausedNoteAfterChange(sh.glDeviceID, reg, e.name, DeviceIdList::instance().Text());
    if (!e.list)
        box.setText(Fmt(std::isnan(typed) ? v : typed, e.fmt));
    set(e.n, kConfirmed, raw);
    set(e.n, kWorking, raw);
    if (reg == rowAddress(e.n))
        registerHeld_[size_t(e.n)] = raw;
    ApplyRelay2Function(e.n);
    writeFollowUp(e.n, v);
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
    setValues(1, raw, raw);
    if (raw == 1) {
        enableManualRows(true);
    } else {
        if (isRemote()) {
            combo(2).setEnabled(true);
            readAParameter(2);
        } else {
            combo(2).setEnabled(false);
            combo(2).setText(kNA);
        }
        enableManualRows(false);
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
    using enum SwitchRow;
    // The cleaning values the relay-2 function shows again (its high and low gain, its time).
    auto keepCleanValue = [&](size_t k) { lCleanValue_[k] = int32_t(RoundHalfEven(num(n, kWorking))); };
    switch (rowName(n)) {
    case Sensitivity:
        // The Tx Setup screen shows the same sensitivity or span.
        if (ParameterScreen* tx = OpenScreen(FormId::TxSetup, kTxSetupOpen))
            tx->cmdFunction_Click(0);
        break;
    case SwitchPoint:
        followSwitchPoint(n, v);
        break;
    case SwitchOn:
    case SwitchOff:
        setValues(n, v, v);
        break;
    case Delay:
        showDelayQuotient(DelayOn, OnDivider);
        showDelayQuotient(DelayOff, OffDivider);
        break;
    case OnDivider:
        showDelayQuotient(DelayOn, OnDivider);
        break;
    case OffDivider:
        showDelayQuotient(DelayOff, OffDivider);
        break;
    case CleanGainHigh:
        keepCleanValue(0);
        break;
    case CleanGainLow:
        keepCleanValue(1);
        break;
    case CleanTime:
        keepCleanValue(2);
        break;
    case SpanSelect:
        followSpanSelect();
        break;
    case OperatingMode:
        followOperatingMode(v);
        break;
    default:
        break;
    }
}

// The derived delay shows the delay divided by its multiplier, where the row is a multiplier.
void CorvSetupLogic::showDelayQuotient(SwitchRow derivedName, SwitchRow multiplierName)
{
    const int multiplier = rowOf(multiplierName);
    const int derived = rowOf(derivedName);
    const int delay = rowOf(SwitchRow::Delay);
    if (multiplier < 0 || derived < 0 || delay < 0)
        return;
    const double d = LeadingDecimal(combo(multiplier).Text());
    if (d == 0 || !std::isfinite(d))
        throw SwitchDataError(QStringLiteral("Row %1 shows no divisor. ").arg(multiplier));
    combo(derived).setText(Fmt(LeadingDecimal(combo(delay).Text()) / d, rowFormat(derived)));
}

// A written switch point: model 26 in auto mode gets the point the unit switches back at
// (register 36); the on and off points are read again.
void CorvSetupLogic::followSwitchPoint(int n, double v)
{
    using enum SwitchRow;
    ShellState& sh = shell();
    setValues(n, v, v);
    if (sh.identity.ModelCode == 26 && num(rowOf(AutoManual), kWorking) == 0) {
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
    readAParameter(rowOf(SwitchOn));
    readAParameter(rowOf(SwitchOff));
}

// A new span: the span and ProbeCal read again, the calibration level and the percentages shown
// under it.
void CorvSetupLogic::followSpanSelect()
{
    using enum SwitchRow;
    const int32_t old = lSpan_;
    ReadSpanAndProbeCal();
    if (lSpan_ < 1)
        return;
    const int calLevel = rowOf(CalLevel);
    combo(calLevel).setText(Fmt(double(shell().ProbeCal) / double(lSpan_) * 100.0, rowFormat(calLevel)));
    // The percentages keep their raw positions under the new span.
    for (SwitchRow name : {SwitchPoint, SwitchOn, SwitchOff, LogMin, LogMax})
        if (const int row = rowOf(name); row >= 0)
            combo(row).setText(Fmt(LeadingDecimal(combo(row).Text()) * double(old) / double(lSpan_), rowFormat(row)));
}

// A remote switch of kinds 24 and 25 takes the operating mode as its probe type (register 471),
// which the Factory screen's probe-type row shows.
void CorvSetupLogic::followOperatingMode(double v)
{
    ShellState& sh = shell();
    if (!isRemote() || !IsSwitchKind2425(sh.identity.ModelCode))
        return;
    const int32_t t = v == 0 ? 0 : 1;
    if (!WriteRegisterRetry(sh.glDeviceID, 471, t, 3, GetRetryWait())) {
        SetStatusPanel(QStringLiteral("Changing of Probe Type failed."));
    } else if (ParameterScreen* factory = OpenScreen(FormId::Factory, kFactoryOpen)) {
        // The Factory screen's probe-type row.
        if (ParamComboBox* probeType = factory->cboParameter(15))
            probeType->setListIndex(t);
    }
}

// The unit talks at the speed of list index `index` now: the reply time-out follows it, and on
// a direct serial line the PC's port changes over too (its parity kept); other links carry the
// unit's speed on their far side and keep their port as it is.
void CorvSetupLogic::followCommSpeed(int index)
{
    ShellState& sh = shell();
    SetReplyTimeoutChoice(index == 0 ? 3 : (index == 1 ? 1 : 0));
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

}  // namespace vz::sw
