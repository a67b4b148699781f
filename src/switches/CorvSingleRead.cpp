// The switch window's single-row reads (a double-click, the Factory screen's call): one row
// and the rows derived from it, and the span and ProbeCal read that several rows need first.

#include "switches/CorvSetupLogic.h"
#include "switches/CorvCommon.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/Timing.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/SwitchRegisters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace vz::sw {

using namespace corv;

// ---- Row procedures of the single reads

void CorvSetupLogic::ReadAutoManualBit()
{
    const int32_t reg = rowAddress(1);
    // A failed read changes only the colour; the list index and both stored values keep what they
    // had.
    if (!ReadRegisterBit(shell().glDeviceID, reg, 4, text(1, kLabel))) {
        combo(1).setBackColor(kRed);
        return;
    }
    // The bit comes from the read just made, so no other bit read may be put between the two
    // calls.
    const int bit = GetBitRead();
    combo(1).setBackColor(kGreen);
    combo(1).setListIndex(bit);
    set(1, kWorking, combo(1).ListIndex());
    set(1, kConfirmed, num(1, kWorking));
    // Index 1 is the manual side: it closes the switch point (row 2) and opens the on and off
    // points (rows 3 and 4). Index 0 closes rows 3 and 4.
    if (combo(1).ListIndex() == 1) {
        combo(2).setEnabled(false);
        combo(2).setText(kNA);
        combo(2).setBackColor(kWaiting);
        combo(3).setEnabled(true);
        combo(4).setEnabled(true);
    } else {
        if (isRemote()) {
            combo(2).setEnabled(true);
            // Clearing the text removes kNA, which readAParameter tests right after this call: a
            // remote unit then gets its switch point read, while a row still showing kNA is
            // skipped.
            combo(2).setText(QString());
        } else {
            combo(2).setText(kNA);
            combo(2).setBackColor(kWaiting);
        }
        combo(3).setEnabled(false);
        combo(4).setEnabled(false);
    }
}

// Turns the register values 4 and 5 into list entries 0 and 1, the reverse of the v + 4 that
// rawValue sends for RelayMode. It works on row 0 whichever row the caller read.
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

// Word k of the last reply: bytes 3 + 2k and 4 + 2k of the receive buffer, so word 0 is bytes 3
// and 4 and word 4 is bytes 11 and 12. The buffer is shared, so take the words after a successful
// read and before the next request.
int32_t CorvSetupLogic::replyWord(int k) const
{
    return MakeWord(uint8_t(core().gbyRxBuf.at(3 + 2 * k)), uint8_t(core().gbyRxBuf.at(4 + 2 * k)));
}

// Places a raw on or off point as a percentage of the span, counted down from ProbeCal. With
// ProbeCal 10000, span 8000 and raw 4000 the result is 6000 * 100 / 8000 = 75; rawValue goes back
// the same way, 10000 - 75 * 80 = 4000. A raw value above ProbeCal gives 0, not a negative
// percentage.
float CorvSetupLogic::probeCalPercent(int32_t raw) const
{
    if (lSpan_ == 0)
        throw SwitchDataError(QStringLiteral("The span is 0."));
    float p = float(shell().ProbeCal - raw) * 100.0f / float(lSpan_);
    return p < 0 ? 0.0f : p;
}

// Fills the shared figures that the percentage rows are computed from. A failed read does not stop
// the sequence: the -1 it leaves behind is found by the check at the end, which decides the
// result.
bool CorvSetupLogic::ReadSpanAndProbeCal()
{
    ShellState& sh = shell();
    // -1 means not read. Without this reset a failed read would leave the previous figures in
    // place and pass the final check; readSpanChoice also uses it to tell a failed span from a
    // span of 0.
    lSpan_ = -1;
    sh.ProbeCal = -1;
    sh.FactProbeCal = -1;
    SetStatusPanel(QStringLiteral("Reading of span..."));
    if (readWord(12, 2)) {
        // The span is the distance between the two words whichever is larger: 20000 and 4000 give
        // 16000. The first word is also kept alone, as the divisor for the sensitivity in
        // readSensitivity.
        lSpan_ = std::abs(replyWord(0) - replyWord(1));
        lEmptyDist_ = replyWord(0);
    } else {
        SetStatusPanel(QStringLiteral("Reading of Span failed."));
    }
    const bool remote = isRemote();
    const int32_t model = sh.identity.ModelCode;
    // Both addresses are read as a block of five words, of which the first and the fifth are used.
    const int32_t reg = remote ? 428 : 28;
    // Model 26, and remote units other than model 21 with a sensor version above 127, take the
    // whole span as ProbeCal, so their calibration level comes out at 100 percent. The value in
    // the register is then kept only in lProbeCalRaw_.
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
    // Zero passes this check, so code that divides by the span has to test for 0 itself.
    if (lSpan_ < 0 || sh.ProbeCal < 0 || sh.FactProbeCal < 0) {
        SetStatusPanel(QStringLiteral("Reading of ProbeCal and Span failed."));
        return false;
    }
    SetStatusPanel(QStringLiteral("Reading of ProbeCal and Span was successful."));
    return true;
}

// Reads one row by the rule of its name, not its number, and leaves the outcome in the row's
// colour, its stored values and the status panel. It calls itself once for AutoManual, and the
// write code calls it to refresh rows after a change.
void CorvSetupLogic::readAParameter(int iIndex)
{
    using enum SwitchRow;
    const int n = iIndex;
    const SwitchRow row = rowName(n);
    // Nothing is asked for a row the program does not know, by any rule of this window.
    if (ParamComboBox* box = s().cboParameter(n);
        box && RefuseRowNotKnown(kMenu, n, *box, shell().identity.oldAmpSoftVer, RowAccess::Read))
        return;
    QString name;
    try {
        // The percentages of the span and the probe type read the span and ProbeCal first.
        if (row == SwitchPoint || row == SwitchOn || row == SwitchOff || row == CalLevel || row == ProbeType) {
            // The row turns red and the status text set by the failed read stays, as it is more
            // precise than a message for the row.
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
        switch (row) {
        case RelayMode:
            readRelayModeRow(n, ok, failed);
            break;
        case AutoManual: {
            ReadAutoManualBit();
            const int point = rowOf(SwitchPoint);
            // Auto or manual decides whether the switch point applies, so that row is read after
            // the bit and only if it does not show kNA.
            if (point >= 0 && combo(point).Text() != kNA)
                readAParameter(point);
            break;
        }
        case SwitchPoint:
            readSwitchPointRow(n);
            break;
        case SwitchOn:
        case SwitchOff:
            readSwitchOnOffRow(n, ok, failed);
            break;
        case Delay:
        case OnDivider:
        case OffDivider:
        case CleanGainHigh:
        case CleanGainLow:
        case CleanTime:
            // The derived delays depend on the delay and the two dividers, so they are
            // recalculated after a successful read; for cleaning rows refreshDerivedDelays finds
            // nothing new to divide.
            if (ParameterRead(n, n, 0, s(), old))
                refreshDerivedDelays();
            break;
        case SpanSelect:
            readSpanChoice();
            break;
        case CalLevel:
            // The ProbeCal in percent of the span, as the block read shows it.
            if (lSpan_ == 0)
                throw SwitchDataError(QStringLiteral("The span is 0."));
            showProbeCalRow();
            SetStatusPanel(ok);
            break;
        case Threshold:
            readThresholdRow(n);
            break;
        case Sensitivity:
            readSensitivity(ok, failed);
            break;
        default:
            // The read leaves a temperature in tenths of a degree Celsius in columns 11 and 12;
            // this window keeps the register value there, as its block read and its write do.
            registerHeld_[size_t(n)] = -1;
            if (ParameterRead(n, n, 0, s(), old)) {
                if (temperatureRow(n))
                    setValues(n, num(n, kWorking) + kTemperatureOffset, num(n, kConfirmed) + kTemperatureOffset);
                // Taken after the offset is added back, so a temperature row holds its register
                // value too. A failed read leaves the -1 set above.
                registerHeld_[size_t(n)] = int32_t(RoundHalfEven(num(n, kWorking)));
            }
            ApplyRelay2Function(n);
            break;
        }
    } catch (const SwitchDataError&) {
        // Reached when a divisor is 0. Whatever the row's rule had set before the throw, such as
        // registerHeld_, stays set.
        SetStatusPanel(QStringLiteral("Reading of ") + name + QStringLiteral(" was failed."));
    }
}

// The relay mode's word, and the fail-safe list that shows it.
void CorvSetupLogic::readRelayModeRow(int n, const QString& ok, const QString& failed)
{
    if (readWord(rowAddress(n), 1)) {
        const int32_t raw = replyWord(0);
        setValues(n, raw, raw);
        // On row 0 this replaces the raw value just stored with the list index, so the order of
        // the two calls matters.
        ShowFailSafeMode(raw);
        combo(n).setBackColor(kGreen);
        SetStatusPanel(ok);
    } else {
        combo(n).setBackColor(kRed);
        SetStatusPanel(failed);
    }
}

// The switch point in percent of the span.
void CorvSetupLogic::readSwitchPointRow(int n)
{
    registerHeld_[size_t(n)] = -1;
    if (!ParameterRead(n, n, 0, s(), shell().identity.oldAmpSoftVer))
        return;
    // ParameterRead leaves the raw value in kWorking and setValues below overwrites it with the
    // percentage, so the raw value must be saved here first.
    registerHeld_[size_t(n)] = int32_t(RoundHalfEven(num(n, kWorking)));
    if (lSpan_ == 0)
        throw SwitchDataError(QStringLiteral("The span is 0."));
    const double v = SwitchPointPercent(int32_t(num(n, kWorking)), lSpan_, shell().identity.ModelCode, isRemote(),
                                        ampVersion());
    setValues(n, v, v);
    combo(n).setText(Fmt(v, rowFormat(n)));
}

// A switch-on or switch-off point in percent of the ProbeCal.
void CorvSetupLogic::readSwitchOnOffRow(int n, const QString& ok, const QString& failed)
{
    registerHeld_[size_t(n)] = -1;
    if (!readWord(rowAddress(n), 1)) {
        SetStatusPanel(failed);
        combo(n).setBackColor(kRed);
        return;
    }
    // Saved before the conversion, which throws on a span of 0 and cannot be reversed exactly once
    // the percentage is rounded.
    registerHeld_[size_t(n)] = replyWord(0);
    const float p = probeCalPercent(replyWord(0));
    combo(n).setText(Fmt(p, rowFormat(n)));
    // The value as the row shows it, kept as a number: the picture may show the locale's ",",
    // which a number kept as text would be cut at.
    const double shown = NumericText(combo(n).Text()).value_or(p);
    setValues(n, shown, shown);
    SetStatusPanel(ok);
    combo(n).setBackColor(kGreen);
}

// The threshold; a smart microwave unit whose switch sensitivity is fixed shows a fixed one.
void CorvSetupLogic::readThresholdRow(int n)
{
    combo(n).setEnabled(true);
    if (!isRemote() && IsSwitchKind2425(shell().identity.ModelCode)) {
        if (!readWord(61, 1))
            return;
        // Bit 4 marks the fixed sensitivity: 16 has it set, 15 does not. refusedPercent tests the
        // same bit to choose the limits of a percent row.
        if ((replyWord(0) >> 4) & 1) {
            combo(n).setEnabled(false);
            combo(n).setText(Fmt(1.1, rowFormat(n)));
            // The stored value is the shown one times the row's resolution: with a resolution of
            // 10, 1.1 is stored as 11.
            const double w = num(n, kResolution) * 1.1;
            setValues(n, w, w);
            return;
        }
    }
    ParameterRead(n, n, 0, s(), shell().identity.oldAmpSoftVer);
}

// The derived delays: the delay as shown, divided by the multiplier shown in its row.
void CorvSetupLogic::refreshDerivedDelays()
{
    const int delay = rowOf(SwitchRow::Delay);
    for (auto [derivedName, multiplierName] : {std::pair{SwitchRow::DelayOn, SwitchRow::OnDivider},
                                               std::pair{SwitchRow::DelayOff, SwitchRow::OffDivider}}) {
        // Only where the row is a delay multiplier (not a cleaning row, not closed).
        const int multiplier = rowOf(multiplierName);
        const int derived = rowOf(derivedName);
        if (delay < 0 || multiplier < 0 || derived < 0)
            continue;
        // Green stands for a value that was read or written successfully; a quotient is made only
        // when both of its parts are.
        if (combo(delay).BackColor() != kGreen || combo(multiplier).BackColor() != kGreen)
            continue;
        const double divisor = LeadingDecimal(combo(multiplier).Text());
        // The throw ends the loop, so a bad on divider also leaves the off delay as it was.
        if (divisor == 0 || !std::isfinite(divisor))
            throw SwitchDataError(QStringLiteral("Row %1 shows no divisor.").arg(multiplier));
        // A delay shown as 5 with a multiplier of 4 gives 1.25. Only kWorking is set for the
        // derived row.
        const float q = float(LeadingDecimal(combo(delay).Text())) / float(divisor);
        // The quotient to two decimals, kept as a number (not as the locale's text).
        const double w = ValueAsShown(q, QStringLiteral("0.00"));
        combo(derived).setBackColor(kGreen);
        set(derived, kWorking, w);
        combo(derived).setText(Fmt(w, rowFormat(derived)));
    }
}

// Row 11: ProbeCal in percent of the span (above 0), both values and the text, green.
void CorvSetupLogic::showProbeCalRow()
{
    // ProbeCal 6000 over a span of 8000 gives 75. Callers must have ruled out a span of 0.
    const double v = double(int64_t(shell().ProbeCal) * 100) / double(lSpan_);
    setValues(11, v, v);
    combo(11).setText(Fmt(v, QStringLiteral("0.00")));
    combo(11).setBackColor(kGreen);
}

// Reads the span choice in row 10, then fills in those of rows 11, 2, 3 and 4 that are not green
// yet. It does not read the span itself but relies on the lSpan_ and ProbeCal left by an earlier
// ReadSpanAndProbeCal.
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
    // Until the row is green its kWorking is taken as a raw value. The conversion replaces it with
    // a percentage, so running it again on a green row would convert a percentage as if it were
    // raw.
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
    // One request for two words covers both points: word 0 belongs to row 3 and word 1 to row 4.
    // If either row is not green, both are read again.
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

// Two rules share this row. At address 12 the sensitivity is the span as a percentage of the empty
// distance; at another address it is the maximum less the register's word. w stays -1 on failure,
// which skips the display at the end.
void CorvSetupLogic::readSensitivity(const QString& ok, const QString& failed)
{
    const int n = iSensRow_;
    double w = -1;
    const int32_t reg = rowAddress(n);
    registerHeld_[size_t(n)] = -1;
    if (reg == 12) {
        if (!ReadSpanAndProbeCal()) {
            SetStatusPanel(failed);
            combo(n).setBackColor(kRed);
        } else {
            if (lEmptyDist_ == 0)
                throw SwitchDataError(QStringLiteral("The empty distance is 0."));
            // Formatting and reading back rounds to two decimals: span 16000 over empty distance
            // 20000 gives 80. registerHeld_ stays -1 here, as the figure comes from two registers.
            w = LeadingDecimal(Fmt(double(lSpan_) / double(lEmptyDist_) * 100.0, QStringLiteral("0.00")));
        }
    } else if (!readWord(reg, 2)) {
        SetStatusPanel(failed);
        combo(n).setBackColor(kRed);
    } else {
        // With a maximum of 1000 a reply of 300 gives 700, and a reply of 1200 gives 0.
        // registerHeld_ keeps the reply itself, which the limited result could not give back.
        w = std::max(0, lSensitivityMax_ - replyWord(0));
        registerHeld_[size_t(n)] = replyWord(0);
    }
    set(n, kWorking, w);
    // After a failure kWorking holds -1 while kConfirmed and the text keep their last values.
    if (w >= 0) {
        set(n, kConfirmed, w);
        combo(n).setText(Fmt(w / rowResolution(n), QStringLiteral("0.00")));
        SetStatusPanel(ok);
        combo(n).setBackColor(kGreen);
    }
}

}  // namespace vz::sw
