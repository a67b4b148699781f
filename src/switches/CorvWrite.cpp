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
#include "platform/CommPort.h"
#include "shell/MainShell.h"

#include <algorithm>
#include <functional>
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

void CorvSetupLogic::ChangeParameter(int n)
{
    ParamComboBox& box = combo(n);
    if (!box.Enabled())
        return;
    QString name;
    try {
        ShellState& sh = shell();
        const bool remote = isRemote();
        name = text(n, kLabel);
        const QString fmt = rowFormat(n);
        const bool list = num(n, kType) == 1;
        using enum SwitchRow;
        const SwitchRow row = rowName(n);
        const bool percentRow = row == SwitchPoint || row == SwitchOn || row == SwitchOff;
        // A refused entry puts back what the row showed before it (PutBackRow): the unit's value
        // where the row holds one read or written since its table was loaded, otherwise the text
        // it showed (after the Info screen's Read All the table is loaded afresh and holds none).
        const ParamCell& working = params().gvParamTable.at(kMenu, n, kWorking);
        const bool unitValue = !working.isEmpty() && !working.isNull();
        const std::optional<QString> shownBefore = box.ShownText();
        const auto putBack = [&](const std::function<void()>& showUnitValue) {
            if (unitValue)
                showUnitValue();
            else
                PutBackRow(box, std::nullopt, shownBefore);
        };
        if (!list && box.Text().trimmed().isEmpty()) {
            // An emptied row holds no value (it would be sent as 0): nothing is written, the row
            // shows the unit's value again and the status says which values the row takes.
            const QString lo = percentRow ? QStringLiteral("0") : shownLimitText(n, kMin);
            const QString hi = percentRow
                ? QString::number(float(LeadingDecimal(combo(11).Text())))
                : shownLimitText(n, kMax);
            SetStatusPanel(name + QStringLiteral(" must be >= ") + lo + QStringLiteral(" and <= ") + hi +
                           QStringLiteral(". Nothing was written."));
            putBack([&] { box.setText(Fmt(percentRow ? num(n, kWorking) : shownOfRaw(n, num(n, kWorking)), fmt)); });
            return;
        }
        if (percentRow && !ReadSpanAndProbeCal()) {
            box.setBackColor(kRed);
            putBack([&] { box.setText(Fmt(num(n, kWorking), fmt)); });
            return;
        }
        if (!remote) {
            QString refusal;
            if (row == Delay)
                refusal = QStringLiteral("You can adjust Delay via pot only.");
            else if (row == RelayMode)
                refusal = QStringLiteral("You can adjust RelayMode via facial only.");
            else if (row == SwitchPoint && combo(1).ListIndex() == 0)
                refusal = QStringLiteral("You can adjust SwPoint via pot only.");
            if (!refusal.isEmpty()) {
                readAParameter(n);
                ApplyAppType(n);
                SetStatusPanel(refusal);
                return;
            }
        }
        // A typed row's text must be one number as a whole ("," read as "."): one that is not
        // ("4.0.1") is refused like a number outside the row's limits, never cut to its start.
        // Not a number: NaN, which every limit check refuses.
        const double typed = list ? std::nan("") : NumericText(box.Text()).value_or(std::nan(""));
        // A row whose picture shows no decimals takes whole numbers only, as every parameter row
        // does: "3.5" or "2.0" is refused, never rounded to what the user did not type.
        if (!std::isnan(typed) && RowNumberRule(kMenu, n) == NumberRule::WholeTyped
            && !NumericText(box.Text(), NumberRule::WholeTyped)) {
            SetStatusPanel(WholeRowRefusalText(label(n).Caption(), box.Text()));
            putBack([&] { box.setText(Fmt(percentRow ? num(n, kWorking) : shownOfRaw(n, num(n, kWorking)), fmt)); });
            return;
        }
        const double v = list ? double(box.ListIndex()) : double(float(typed));
        if (!percentRow) {
            const double lo = shownLimit(n, kMin);
            const double hi = shownLimit(n, kMax);
            if (!(v >= lo && v <= hi)) {
                SetStatusPanel(name + QStringLiteral(" must be >= ") + shownLimitText(n, kMin) +
                               QStringLiteral(" and <= ") + shownLimitText(n, kMax) + QStringLiteral("."));
                putBack([&] {
                    if (list)
                        showWorking(n);
                    else
                        box.setText(Fmt(shownOfRaw(n, num(n, kWorking)), fmt));
                });
                return;
            }
        } else {
            bool refused = false;
            const double p11 = LeadingDecimal(combo(11).Text());
            if (!(v >= 0 && v <= p11)) {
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
                putBack([&] { box.setText(Fmt(num(n, kWorking), fmt)); });
                return;
            }
        }
        int32_t reg = rowAddress(n);
        if (row == AutoManual) {
            writeAutoManual(reg, int16_t(v));
            return;
        }
        int32_t raw = 0;
        if (row == RelayMode)
            raw = RawWord(v + 4);
        else if (row == SwitchPoint)
            raw = RawWord(percentRuleValue(v));
        else if (row == SwitchOn || row == SwitchOff)
            raw = RawWord(std::max(0.0, RoundHalfEven(double(sh.ProbeCal) - v * double(lSpan_) / 100.0)));
        else if (row == SpanSelect || row == OperatingMode || row == CommSpeed || row == Protocol || row == ProbeType
                 || row == VibratePower)
            raw = RawWord(v);  // the list index itself
        else if (row == Sensitivity) {
            const double r = RoundHalfEven(QString::number(v).toDouble());
            if (reg == 12) {
                raw = RawWord(double(lEmptyDist_) - double(lEmptyDist_) * r / 100.0);
                reg = 13;
            } else {
                raw = RawWord(std::max(0.0, double(lSensitivityMax_) - r * rowResolution(n)));
            }
        } else {
            raw = RawWord(rawOfShown(n, v));
        }
        if (!WriteRegisterRetry(sh.glDeviceID, reg, raw, 3, GetRetryWait())) {
            box.setBackColor(kRed);
            SetStatusPanel(QStringLiteral("Changing of ") + name + QStringLiteral(" failed."));
            return;
        }
        box.setBackColor(kGreen);
        SetStatusPanel(QStringLiteral("Changing of ") + name + QStringLiteral(" was successful."));
        // The unit answers at its new speed from now on: the PC follows before it asks more.
        if (row == CommSpeed)
            followCommSpeed(int(v));
        ShowPausedNoteAfterChange(sh.glDeviceID, reg, name, DeviceIdList::instance().Text());
        if (!list)
            box.setText(Fmt(std::isnan(typed) ? v : typed, fmt));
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
    using enum SwitchRow;
    ShellState& sh = shell();
    auto shownNumber = [&](int row) {
        return LeadingDecimal(combo(row).Text());
    };
    // The derived delay shows the delay divided by its multiplier, where the row is a multiplier.
    auto quotient = [&](SwitchRow derivedName, SwitchRow multiplierName) {
        const int multiplier = rowOf(multiplierName);
        const int derived = rowOf(derivedName);
        const int delay = rowOf(Delay);
        if (multiplier < 0 || derived < 0 || delay < 0)
            return;
        const double d = shownNumber(multiplier);
        if (d == 0 || !std::isfinite(d))
            throw SwitchDataError(QStringLiteral("Row %1 shows no divisor. ").arg(multiplier));
        combo(derived).setText(Fmt(shownNumber(delay) / d, rowFormat(derived)));
    };
    // The cleaning values the relay-2 function shows again (its high and low gain, its time).
    auto keepCleanValue = [&](size_t k) { lCleanValue_[k] = int32_t(RoundHalfEven(num(n, kWorking))); };
    switch (rowName(n)) {
    case Sensitivity:
        // The Tx Setup screen shows the same sensitivity or span.
        if (ParameterScreen* tx = OpenScreen(FormId::TxSetup, kTxSetupOpen))
            tx->cmdFunction_Click(0);
        break;
    case SwitchPoint: {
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
        break;
    }
    case SwitchOn:
    case SwitchOff:
        setValues(n, v, v);
        break;
    case Delay:
        quotient(DelayOn, OnDivider);
        quotient(DelayOff, OffDivider);
        break;
    case OnDivider:
        quotient(DelayOn, OnDivider);
        break;
    case OffDivider:
        quotient(DelayOff, OffDivider);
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
    case SpanSelect: {
        const int32_t old = lSpan_;
        ReadSpanAndProbeCal();
        if (lSpan_ < 1)
            break;
        const int calLevel = rowOf(CalLevel);
        combo(calLevel).setText(Fmt(double(sh.ProbeCal) / double(lSpan_) * 100.0, rowFormat(calLevel)));
        // The percentages keep their raw positions under the new span.
        for (SwitchRow name : {SwitchPoint, SwitchOn, SwitchOff, LogMin, LogMax})
            if (const int row = rowOf(name); row >= 0)
                combo(row).setText(Fmt(shownNumber(row) * double(old) / double(lSpan_), rowFormat(row)));
        break;
    }
    case OperatingMode:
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

}  // namespace vz::sw
