// The switch window's display pass after the block read (PlotData): each row's raw value
// as the row shows it, the rules by which rows follow others, and the application type's
// follow-up (ApplyAppType), which the row events run too.

#include "switches/CorvSetupLogic.h"
#include "switches/CorvCommon.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/Timing.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/SwitchRegisters.h"

#include <algorithm>
#include <cmath>

namespace vz::sw {

using namespace corv;

// ---- Display pass

bool CorvSetupLogic::PlotData()
{
    ShellState& sh = shell();
    const bool remote = isRemote();
    const int32_t model = sh.identity.ModelCode;
    SetStatusPanel(QStringLiteral("Plotting data..."));
    try {
        plotModeRows(remote);
        plotPointRows(model, remote);
        plotLaterRows();
        // A row the program does not know shows nothing of the blocks, whichever step drew it.
        for (int n = 0; n < kRows; ++n)
            if (shown(n))
                RefuseRowNotKnown(kMenu, n, combo(n), sh.identity.oldAmpSoftVer, RowAccess::Read);
    } catch (const SwitchDataError& e) {
        ShowStatusWithPrefix(QStringLiteral("PlotData"), 0, e.text());
        return false;
    }
    return true;
}

// Rows 0 and 1, the relay mode and Auto or Manual, and the rows that Auto or Manual enables.
void CorvSetupLogic::plotModeRows(bool remote)
{
    // Row 0: the relay mode.
    if (lRawValue_[0] == 4 || lRawValue_[0] == 5) {
        const int index = lRawValue_[0] - 4;
        combo(0).setListIndex(index);
        setValues(0, index, index);
        combo(0).setBackColor(kGreen);
    }
    // Row 1: Auto or Manual from bit 4; its cells hold the bit, as after its own read and write
    // (a single-bit row, ParameterIO's RowBit), so that a record holds it.
    if (lRawValue_[1] >= 0) {
        const int bit = (lRawValue_[1] >> 4) & 1;
        lRawValue_[1] = bit;
        combo(1).setListIndex(bit);
        setValues(1, bit, bit);
        combo(1).setBackColor(kGreen);
    }
    const int mode = combo(1).ListIndex();
    if (mode == 1) {
        enableManualRows(true);
    } else if (mode == 0) {
        if (remote) {
            combo(2).setEnabled(true);
            combo(2).setText(QString());
        } else {
            combo(2).setText(kNA);
            combo(2).setBackColor(kWaiting);
        }
        enableManualRows(false);
    }
}

// Manual: the switch-on and switch-off points open, the switch point (row 2) not used. Auto:
// those two points closed; what row 2 shows then is the caller's.
void CorvSetupLogic::enableManualRows(bool manual)
{
    if (manual) {
        combo(2).setEnabled(false);
        combo(2).setText(kNA);
        combo(2).setBackColor(kWaiting);
    }
    combo(3).setEnabled(manual);
    combo(4).setEnabled(manual);
}

// Rows 3 and 4, the switch-on and switch-off points, then row 2, the switch point, which the
// one-point model takes from row 3.
void CorvSetupLogic::plotPointRows(int32_t model, bool remote)
{
    // Rows 3 and 4: switch-on and switch-off points in percent of the span below ProbeCal.
    const int32_t probeCal = shell().ProbeCal;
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
}

// Rows 5 on, each shown row that was read, with the rows that follow it.
void CorvSetupLogic::plotLaterRows()
{
    bool skipNext = false;
    for (int n = 5; n < kRawRows; ++n) {
        if (skipNext) {
            skipNext = false;
            continue;
        }
        if (!shown(n) || lRawValue_[size_t(n)] < 0)
            continue;
        // The application type has already drawn its Sensitivity or HiSpan row.
        if (rowIs(n, SwitchRow::Sensitivity) && iAppTypeRow_ < n && combo(iAppTypeRow_).BackColor() == kGreen
            && (combo(iAppTypeRow_).Text() == QLatin1String("Switch")
                || combo(iAppTypeRow_).Text() == QLatin1String("Density")))
            continue;
        plotRow(n, skipNext);
        plotFollowUps(n);
    }
}

void CorvSetupLogic::plotRow(int n, bool& skipNext)
{
    ShellState& sh = shell();
    const int32_t model = sh.identity.ModelCode;
    const int32_t raw = lRawValue_[size_t(n)];
    ParamComboBox& box = combo(n);
    // A row the program does not know shows nothing of a block read.
    if (RefuseRowNotKnown(kMenu, n, box, sh.identity.oldAmpSoftVer, RowAccess::Read))
        return;
    using enum SwitchRow;
    const SwitchRow row = rowName(n);
    if (row == CalLevel && lSpan_ > 0) {
        showProbeCalRow();
        return;
    }
    if (row == ProbeType && model == 26) {
        set(n, kWorking, 1);
        box.setListIndex(0);
        return;
    }
    // The log's lowest level comes from the probe's maximum and the highest from its minimum:
    // both rows are drawn here, and the next one (the highest level) is skipped.
    if (const int logMax = row == LogMin ? rowOf(LogMax) : -1; logMax == n + 1 && lSpan_ > 0) {
        double pMin = double(sh.ProbeCal - lRawValue_[size_t(logMax)]) * 100.0 / double(lSpan_);
        double pMax = double(sh.ProbeCal - lRawValue_[size_t(n)]) * 100.0 / double(lSpan_);
        pMin = std::max(pMin, 0.0);
        pMax = std::max(pMax, 0.0);
        set(n, kWorking, pMin);
        set(logMax, kWorking, pMax);
        box.setText(Fmt(pMin, QStringLiteral("0.00")));
        combo(logMax).setText(Fmt(pMax, QStringLiteral("0.00")));
        box.setBackColor(kGreen);
        combo(logMax).setBackColor(kGreen);
        skipNext = true;
        return;
    }
    if (row == ProbeCalShare && sh.FactProbeCal >= 0) {
        const double fact = sh.FactProbeCal;
        const double p = fact != 0 ? (1.0 - std::abs(fact - double(lProbeCalRaw_)) / fact) * 100.0 : 0.0;
        // The value as shown, kept as a number (not as the locale's text).
        const double shownValue = ValueAsShown(p, QStringLiteral("0.00"));
        setValues(n, shownValue, shownValue);
        box.setText(Fmt(p, QStringLiteral("0.00")));
        box.setBackColor(kGreen);
        return;
    }
    if (temperatureRow(n)) {
        box.setText(Fmt(shownOfRaw(n, raw), rowFormat(n)));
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
    if (row == Gain) {
        lGain_ = int32_t(RoundHalfEven(LeadingDecimal(shownText)));
        setRly2Params(model);
        // The relay-2 row came first and placed the cleaning rows for its function; the new
        // limits must not move them back.
        const int relay2 = rowOf(Relay2Function);
        if (relay2 >= 0 && relay2 < n && shown(relay2) && lRawValue_[size_t(relay2)] >= 0
            && num(relay2, kType) == 1)
            ApplyRelay2Function(relay2);
    }
}

void CorvSetupLogic::plotFollowUps(int n)
{
    using enum SwitchRow;
    ShellState& sh = shell();
    const bool remote = isRemote();
    const int32_t model = sh.identity.ModelCode;
    // The delay divided by the multiplier, shown in the derived row where that row is derived
    // (its box disabled) rather than a delay of its own.
    auto derivedDelay = [&](SwitchRow derivedName) {
        const int derived = rowOf(derivedName);
        const int delay = rowOf(Delay);
        if (derived < 0 || delay < 0 || lRawValue_[size_t(n)] <= 0 || combo(derived).Enabled())
            return;
        const double shownDelay = num(delay, kWorking) / rowResolution(delay);
        combo(derived).setText(Fmt(shownDelay / std::pow(2.0, lRawValue_[size_t(n)]), QStringLiteral("0.00")));
    };
    switch (rowName(n)) {
    case DelayOff:
        // A remote unit with a sensor from 1.28 shows an off delay of 0 as the on delay.
        if (const int delayOn = rowOf(DelayOn); delayOn >= 0 && remote && sensorVersion() > 127.0
                                                 && num(n, kWorking) == 0) {
            set(n, kWorking, num(delayOn, kWorking));
            set(n, kConfirmed, num(delayOn, kWorking));
            combo(n).setText(combo(delayOn).Text());
        }
        break;
    case OnDivider:
        derivedDelay(DelayOn);
        break;
    case OffDivider:
        derivedDelay(DelayOff);
        break;
    case Threshold:
        combo(n).setEnabled(true);
        if (!remote && IsSwitchKind2425(model) && !blStatusLo_) {
            combo(n).setEnabled(false);
            combo(n).setText(Fmt(1.1, rowFormat(n)));
            const double working = num(n, kResolution) * 1.1;
            setValues(n, working, working);
        }
        break;
    case Hysteresis:
        if (!remote)
            combo(n).setEnabled(blStatusLo_);
        break;
    default:
        break;
    }
}

// ---- Application type

void CorvSetupLogic::ApplyAppType(int iRow)
{
    if (!rowIs(iRow, SwitchRow::AppType))
        return;
    const int32_t model = shell().identity.ModelCode;
    try {
        ParamComboBox& row = combo(iAppTypeRow_);
        const int dep = iSensRow_;
        const QString appText = row.Text();
        if (model == 26 && !row.Tag().isEmpty()
            && (appText.contains(QLatin1String("Boom")) || appText.contains(QLatin1String("Block")))) {
            writeAppEmptyDist(appText);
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
        registerHeld_[size_t(dep)] = -1;
        if (isSwitch) {
            loadSensitivityRow(dep, model);
            if (unloaded_)
                return;
        } else {
            loadHiSpanRow(dep);
        }
        showAppTypeRow(dep, row);
    } catch (const SwitchDataError& e) {
        // The follow-up ends where it stands; the reason goes to panel 1 and stays there when a
        // block read runs it.
        ShowStatusWithPrefix(QStringLiteral("ApplyAppType"), 0, e.text());
        followUpError_ = StatusPanel();
        changed();
    }
}

// The one-point model's Boom or Block application sets its empty distance (15 m or 45 m); an
// open transmitter setup window shows the new value.
void CorvSetupLogic::writeAppEmptyDist(const QString& appText)
{
    ShellState& sh = shell();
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
}

// The Switch application's row: Sensitivity, read from its register (the unit holds the
// maximum less the sensitivity). The caller checks unloaded_ after the read.
void CorvSetupLogic::loadSensitivityRow(int dep, int32_t model)
{
    const int32_t address = SensitivityRegister(model);
    set(dep, kAddressNew, address);
    set(dep, kResolution, model == 26 ? 7.5 : 2.55);
    set(dep, kLabel, QStringLiteral("Sensitivity"));
    if (ReadRegistersRetry(shell().glDeviceID, address, 1, 3, GetRetryWait())) {
        const int32_t reg = MakeWord(uint8_t(core().gbyRxBuf[3]), uint8_t(core().gbyRxBuf[4]));
        set(dep, kWorking, std::max(lSensitivityMax_ - reg, 0));
        registerHeld_[size_t(dep)] = reg;
    }
    if (unloaded_)
        return;
    c_.cmdAutoset.visible = false;
    c_.cmdReCalAppParams.visible = false;
    set(dep, kMin, 0);
}

// The Density application's row: HiSpan, the span's share of the empty distance.
void CorvSetupLogic::loadHiSpanRow(int dep)
{
    set(dep, kAddressNew, 12);
    set(dep, kResolution, 1);
    set(dep, kLabel, QStringLiteral("HiSpan"));
    if (lEmptyDist_ == 0)
        throw SwitchDataError(QStringLiteral("HiSpan: the empty distance is 0."));
    // The span share to two decimals, kept as a number (not as the locale's text).
    const double share = double(lSpan_) / double(lEmptyDist_) * 100.0;
    set(dep, kWorking, ValueAsShown(share, QStringLiteral("0.00")));
    c_.cmdAutoset.visible = true;
    c_.cmdReCalAppParams.visible = true;
    set(dep, kMin, 10);
}

// The application type's row (Sensitivity or HiSpan) completed as a percent row and shown, in
// the application type row's colour once it holds a value.
void CorvSetupLogic::showAppTypeRow(int dep, const ParamComboBox& row)
{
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
}

}  // namespace vz::sw
