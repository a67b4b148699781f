/*
 * Turns a unit's model, version and readings into what the diagnostics window polls, draws and
 * writes, working from the arguments and keeping nothing between calls. ComputeReadouts has the
 * longest path: level1Output works out output 1 from the clicked point or the reading, the volume
 * or flow step may then overwrite its current and fraction and append a line, and two-channel
 * units get a separate level 2 line. The other functions stand mostly alone, though the model
 * tests are shared, so a change to one of those ranges reaches several results at once.
 */
#include "diagnostics/DiagRules.h"

#include "core/EntryFilters.h"
#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"

#include <algorithm>
#include <cmath>

namespace vz::diag {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A number shown with a picture and read back, as the read-outs round their values.
double Rounded(double value, const QString& picture)
{
    // The formatted text is parsed back, so later arithmetic and display use the digits of the
    // picture: 1.23456 with "0.000" becomes 1.235. Text that does not parse leaves the value
    // unrounded.
    return NumericText(FormatPicture(value, picture)).value_or(value);
}

}  // namespace

bool IsSwitchModel(int32_t model)
{
    return model >= 20 && model <= 26;
}

bool SecondChannelModel(int32_t model, double softVersion)
{
    // softVersion holds the version times 100, so 374 stands for 3.74.
    return model == 19 || (model == 1 && softVersion >= 374);
}

bool TwoChannelUnit(int32_t model, double softVersion, int32_t appType2)
{
    return model == 19 || (model == 1 && softVersion >= 374 && appType2 >= 0 && appType2 <= 3);
}

LiveBlockPlan LiveBlockFor(int32_t model, double softVersion, int32_t appType2, bool viewFlow)
{
    // App type 4 counts here, although TwoChannelUnit stops at 3. In each plan the last number is
    // two bytes for every register ahead of 123: a block from 117 gives (123 - 117) x 2 = 12, one
    // from 120 gives 6.
    if (model == 19 || (model == 1 && softVersion >= 374 && appType2 >= 0 && appType2 <= 4))
        return {117, 27, 14, 0, 12};
    // The flow view refreshes only the first 8 rows; the registers read stay the same.
    if (model == 8)
        return {120, 21, viewFlow ? 8 : 12, 0, 6};
    if (IsSwitchModel(model))
        return {121, 33, 14, 0, 4};
    return {123, 21, model == 2 ? 13 : 12, 0, 0};
}

int32_t DiagInterval(int32_t pollInterval, int32_t replyTimeout)
{
    // The comparison is strict: with a time-out of 500, a poll interval of 550 gives 600, while
    // 551 is kept as it is.
    return pollInterval > replyTimeout + 50 ? pollInterval : replyTimeout + 100;
}

double CycleDistScale(double distFactor, bool longRange, int32_t model)
{
    if (IsSwitchModel(model))
        return 1.0;
    return distFactor * (longRange ? 4.0 : 1.0);
}

int32_t ChartStep(int16_t baseStep, uint8_t responseIndex, int32_t model)
{
    // The halved base is rounded by itself before the sum is rounded again. Base step 7 with index
    // 3 gives 4 + 3.9231, hence 8; a single rounding of 3.5 + 3.9231 would give 7.
    const double base = IsSwitchModel(model) ? baseStep * 10.0 : RoundHalfEven(baseStep / 2.0);
    return int32_t(RoundHalfEven(responseIndex * 1.3077 + base));
}

double ChartYFromLevel(double value, double bottomValue, double topValue, int32_t analogMode)
{
    // With both ends whole numbers, b - t + 0.001 can never be zero, so equal points do not divide
    // by zero. Bottom 5000, top 1000 and value 3000 give about 495 + 925 = 1420.
    double b = RoundHalfEven(bottomValue);
    double t = RoundHalfEven(topValue);
    if (analogMode == 1)
        std::swap(b, t);
    const double y = kChartTop + 1850.0 * (value - t) / (b - t + 0.001);
    // This test has to come before the clamp, because comparisons with NaN are false and clamp
    // would hand the NaN on to the chart.
    if (std::isnan(y))
        return kChartBottom;
    return std::clamp(y, kChartTop, kChartBottom);
}

double Trace2Y(double reading2, double low2, double hi2)
{
    // A reading at hi2 lands on 495 and one at low2 close to 2345. Unlike ChartYFromLevel, the two
    // points are neither rounded nor exchanged.
    return kChartTop + 1850.0 * (reading2 - hi2) / (low2 - hi2 + 0.001);
}

Trace2Limits PercentTraceLimits(double low2, double hi2)
{
    // Subtracting from 10000 turns the order round: low2 8000 and hi2 2000 become lower 2000 and
    // upper 8000.
    Trace2Limits l{std::clamp(10000.0 - low2, 0.0, 10000.0), std::clamp(10000.0 - hi2, 0.0, 10000.0)};
    // The new pair is built completely before it is assigned, so the exchange needs no temporary.
    // Only the value that becomes the lower limit is rounded.
    if (l.lower > l.upper)
        l = {RoundHalfEven(l.upper), l.lower};
    return l;
}

double PercentTraceY(double raw, const Trace2Limits& limits)
{
    // clamp needs lower not above upper, which PercentTraceLimits guarantees. With limits 2000 and
    // 8000, a raw value of 5000 lies halfway and gives about 1420.
    const double v = std::clamp(raw, limits.lower, limits.upper);
    return kChartTop + 1850.0 * (1.0 - (v - limits.lower) / (limits.upper - limits.lower + 0.001));
}

int32_t ReadoutModeFor(int32_t model, double softVersion, int32_t dispMode, uint8_t commType)
{
    // The two conditions cannot both hold, since the first excludes model 8 and the second
    // requires it; their order is therefore free.
    int32_t mode = 0;
    if (softVersion >= 374 && model != 1 && model != 7 && model != 8 && model < 20 && dispMode <= 1)
        mode = 1;
    if (commType < 4 && model == 8 && dispMode == 0)
        mode = 2;
    return mode;
}

namespace {

// Output 1's current, fraction and level as a readout shows them.
struct Output1 {
    double mA = 0;
    // Runs from 0 to 1 once limited; the "0.00%" picture shows it as a percentage.
    double fraction = 0;
    double level = 0;
};

// The chart position's current (the clicked point, or y 0) as an output of (low - high) mm.
Output1 chartOutput(const ReadoutInputs& in, double low, double high)
{
    // One mA is 112.5 units of height: y 1395 gives f = 8, so 12 mA and a fraction of 0.5. Without
    // a click y 0 gives 20.4, beyond the range, so callers must replace or limit the result.
    const double f = (kChart4mA - in.y) / 112.5;
    return {f + 4, f / 16, (low - high) * f / 16 / 1000};
}

// Level 1 at the chart position, or at the reading when nothing was clicked; lo and hi are the
// 4 and 20 mA ends.
Output1 level1Output(const ReadoutInputs& in, double lo, double hi)
{
    Output1 o = chartOutput(in, in.low1, in.hi1);
    if (!in.clicked) {
        // Only the current uses the exchanged ends; fraction and level keep the plain points. With
        // low1 5000, hi1 1000 and reading 2000 the current is about 16 mA, or about 8 mA reversed,
        // while the fraction is 0.75 and the level 3 in both cases.
        o.mA = 4 + 16 * (in.reading1 - lo) / (hi - lo + 0.01);
        if (std::abs(in.hi1 - in.low1) > 0) {
            o.fraction = (in.reading1 - in.low1) / (in.hi1 - in.low1);
            o.level = (in.low1 - in.reading1) / 1000;
        }
    }
    // The upper bound is negative when hi1 lies above low1, which std::clamp does not allow.
    // Taking the minimum first and the maximum last yields 0 in that case.
    o.level = std::max(std::min(o.level, (in.low1 - in.hi1) / 1000), 0.0);
    o.level = Rounded(o.level, QStringLiteral("0.000"));
    o.fraction = std::clamp(o.fraction, 0.0, 1.0);
    o.mA = std::clamp(o.mA, 4.0, 20.0);
    return o;
}

// Volume mode: output 1 follows the volume percentage; a line with the volume is added.
void addVolumeLine(const ReadoutInputs& in, Output1& o, Readouts& out)
{
    double vlo = in.volPctLow;
    double vhi = in.volPctHi;
    if (in.analogMode == 1)
        std::swap(vlo, vhi);
    if (in.clicked) {
        // The percentages are in hundredths of a percent, hence the division by 10000: limits 0
        // and 10000 at 12 mA give 0.5. The current was already limited to 4..20 by level1Output.
        o.fraction = (in.volPctLow + (o.mA - 4) * (in.volPctHi - in.volPctLow) / 16) / 10000;
    } else {
        o.fraction = in.volPct / 10000;
        o.mA = std::clamp(4 + 16 * (in.volPct - vlo) / (vhi - vlo + 0.0001), 4.0, 20.0);
        // Set only without a click, so the optional stays empty while a point is held.
        out.volPct = std::clamp(in.volPct, in.volPctLow, in.volPctHi);
    }
    // Both this clamp and the one on volPct require volPctLow not to exceed volPctHi.
    o.fraction = std::clamp(o.fraction, in.volPctLow / 10000, in.volPctHi / 10000);
    const double volume = Rounded(in.volumeFactor * (in.fullScale * o.fraction) / 10, QStringLiteral("0.0000"));
    out.line1 += kCrLf + (in.dispMode != 0 ? QStringLiteral(" Volume: ") : QStringLiteral("FlowTbl: "))
        + FormatPicture(o.mA, QStringLiteral("0.000")) + QStringLiteral("mA ")
        + FormatPicture(o.fraction, QStringLiteral("0.00%")) + QLatin1Char(' ') + FormatGeneral(volume)
        + in.volumeAbbr;
}

// Flow mode: output 1 follows the flow; a line with the flow is added.
void addFlowLine(const ReadoutInputs& in, Output1& o, Readouts& out, const QString& lengthUnit)
{
    double shown = o.level;
    if (!in.clicked) {
        if (in.flowMax > 0) {
            // A flow of 25 out of 100 gives 8 mA; a reversed output mirrors it about 12 mA, so 24
            // - 8 = 16.
            o.mA = 4 + 16 * in.flowNow / in.flowMax;
            if (in.analogMode == 1)
                o.mA = 24 - o.mA;
            o.fraction = in.flowNow / in.flowMax;
        } else {
            // A maximum of zero cannot be divided by, so the output rests at its zero-flow end.
            o.mA = in.analogMode == 1 ? 20 : 4;
            o.fraction = 0;
        }
    } else {
        shown = Rounded(in.volumeFactor * (in.flowMax * o.fraction) / 10000, QStringLiteral("0.0000"));
    }
    o.mA = std::clamp(o.mA, 4.0, 20.0);
    o.fraction = std::clamp(o.fraction, 0.0, 1.0);
    out.line1 += kCrLf + QStringLiteral("    Flow: ") + FormatPicture(o.mA, QStringLiteral("0.000"))
        + QStringLiteral("mA ") + FormatPicture(o.fraction, QStringLiteral("0.00%")) + QLatin1Char(' ')
        + FormatGeneral(shown) + lengthUnit;
}

// Level 2 of a two-channel unit: from the percent row on a model 1 whose second output is not a
// level, else from the second reading.
void level2Readout(const ReadoutInputs& in, Readouts& out, const QString& lengthUnit)
{
    Output1 o = chartOutput(in, in.low2, in.hi2);
    if (in.model == 1 && in.appType2 == 0) {
        if (!in.clicked) {
            // The row text counts hundredths of a percent: "5000" becomes 0.5 and 12 mA.
            o.fraction = LeadingDecimal(in.percentRowText) / 10000;
            o.mA = o.fraction * 16 + 4;
        }
        out.line2Colour = kOrange;
    } else {
        if (!in.clicked) {
            o.mA = 4 + 16 * (in.reading2 - in.low2) / (in.hi2 - in.low2 + 0.01);
            // The current has 0.01 added to its divisor, but the fraction has not, so equal points
            // must be skipped here.
            if (std::abs(in.hi2 - in.low2) > 0) {
                o.fraction = (in.reading2 - in.low2) / (in.hi2 - in.low2);
                o.level = (in.low2 - in.reading2) / 1000;
            }
        }
        out.line2Colour = kLightGrey;
    }
    o.mA = std::clamp(o.mA, 4.0, 20.0);
    o.fraction = std::clamp(o.fraction, 0.0, 1.0);
    o.level = std::max(o.level, 0.0);
    QString line2 = QStringLiteral("Level 2: ") + FormatPicture(o.mA, QStringLiteral("0.000")) + QStringLiteral("mA ")
        + FormatPicture(o.fraction, QStringLiteral("0.00%")) + QLatin1Char(' ');
    // With app type 0 the line ends after the percentage, as no level belongs to that output.
    if (in.appType2 >= 1)
        line2 += FormatPicture(o.level, QStringLiteral("0.000")) + lengthUnit;
    out.line2 = line2;
}

}  // namespace

Readouts ComputeReadouts(const ReadoutInputs& in)
{
    Readouts out;
    const QString lengthUnit = in.distFactor == 1.0 ? QStringLiteral("m") : QStringLiteral("ft");
    double lo = in.low1;
    double hi = in.hi1;
    if (in.analogMode == 1)
        std::swap(lo, hi);

    // This must run first, because the volume and flow steps start from its current, fraction and
    // level.
    Output1 o = level1Output(in, lo, hi);
    if (in.readoutMode < 1) {
        out.line1 = QStringLiteral("Level 1: ") + FormatPicture(o.mA, QStringLiteral("0.000")) + QStringLiteral("mA ")
            + FormatPicture(o.fraction, QStringLiteral("0.00%")) + QLatin1Char(' ') + FormatGeneral(o.level) + lengthUnit;
    } else {
        out.line1 = QStringLiteral("  Level 1:                   ") + FormatPicture(o.fraction, QStringLiteral("0.00%"))
            + QLatin1Char(' ') + FormatGeneral(o.level) + lengthUnit;
    }
    // Negative inputs, such as the -1 defaults, leave the second line out, and output 1 then keeps
    // the level's current.
    if (in.readoutMode == 1 && in.volPctLow >= 0 && in.volPctHi >= 0 && in.fullScale >= 0 && in.volPct >= 0)
        addVolumeLine(in, o, out);
    if (in.readoutMode == 2 && in.flowMax >= 0 && in.flowNow >= 0)
        addFlowLine(in, o, out, lengthUnit);
    out.output1mA = o.mA;

    // Level 2: two-channel units only.
    if (TwoChannelUnit(in.model, in.softVersion, in.appType2))
        level2Readout(in, out, lengthUnit);
    return out;
}

QStringList CycleTimeEntries()
{
    QStringList entries{QStringLiteral("0.1 Sec"), QStringLiteral("0.5 Sec")};
    for (int s = 1; s <= 60; ++s)
        entries << QString::number(s) + QStringLiteral(" Sec");
    return entries;
}

QStringList DistScaleEntries(double distFactor)
{
    const QString unit = distFactor == 1.0 ? QStringLiteral("m") : QStringLiteral("ft");
    QStringList entries;
    // DistLargeChange depends on this order: positions 0 and 1 must remain the spans 1 and 5.
    for (const char* span : {" 1", " 5", "10", "20", "40", "60", "80", "100", "120", "140", "160", "180", "200"})
        entries << QString::fromLatin1(span) + unit;
    return entries;
}

double SpanOf(const QString& entry)
{
    return LeadingNumber(entry);
}

int DistLargeChange(int listIndex, double span)
{
    return listIndex == 0 || listIndex == 1 ? int(span) : 10;
}

QString DistanceLabel(double span, int i, int scrollValue)
{
    // Span 20, label 3 and scroll value 5 give 2 x 3 + 5 = 11.
    return FormatGeneral(span / 10.0 * i + scrollValue);
}

std::array<QString, 6> AmplitudeLabels()
{
    std::array<QString, 6> labels;
    for (int i = 1; i <= 6; ++i)
        labels[size_t(i - 1)] = FormatPicture(0.4 * i, QStringLiteral("0.0")) + QLatin1Char('V');
    return labels;
}

std::array<QString, 6> AmplitudeLabelsFor(int entry, int32_t model, bool tankMode, double lowPoint,
                                          double highPoint)
{
    std::array<QString, 6> labels;
    for (int i = 1; i <= 6; ++i) {
        QString& label = labels[size_t(i - 1)];
        // Entry 3 wins over tank mode and model. The factor 0.16666 makes 0.49998 and 0.99996 at
        // labels 3 and 6, which the whole-number picture shows as "50%" and "100%" without a
        // trailing ".0".
        if (entry == 3)
            label = FormatPicture(i * 0.16666, i == 3 || i == 6 ? QStringLiteral("0%") : QStringLiteral("0.0%"));
        else if (tankMode)
            label = FormatPicture(i * 0.4, QStringLiteral("0.0")) + QLatin1Char('V');
        else if (model == 21)
            label = FormatPicture(highPoint + i * (lowPoint - highPoint) / 6, QStringLiteral("0"));
        else if (model == 22 || model == 23)
            label = FormatPicture(i * 3.3 / 6, QStringLiteral("0.00"));
        else if (model == 24)
            label = FormatPicture(i * 2.5 / 6, QStringLiteral("0.00"));
        else
            label = FormatPicture(i * 0.4, QStringLiteral("0.0")) + QLatin1Char('V');
    }
    return labels;
}

EchoDisplayList EchoDisplayFor(int32_t model, int32_t txFrequency)
{
    const QStringList twoChannel{QStringLiteral("Echo"), QStringLiteral("Echo 2"), QStringLiteral("Echo & Echo2")};
    if (model == 0 && txFrequency == 151)
        return {{QStringLiteral("Echo")}, -1, false};
    if (model == 1)
        return {twoChannel, 2, false};
    if (model == 19)
        return {twoChannel, 0, false};
    return {{QStringLiteral("Echo"), QStringLiteral("Map"), QStringLiteral("Echo & Map"), QStringLiteral("Gain Map")},
            0,
            true};
}

EchoLayers EchoLayersFor(int32_t model, int listIndex)
{
    const bool twoChannel = model == 1 || model == 19;
    EchoLayers layers;
    // Entry 0 and no selection (-1) keep the defaults, echo alone. The same index means the second
    // echo on a two-channel unit and the map on the others, matching the lists of EchoDisplayFor.
    switch (listIndex) {
    case 1:
        layers.echo = false;
        layers.echo2 = twoChannel;
        layers.map = !twoChannel;
        break;
    case 2:
        layers.echo2 = twoChannel;
        layers.map = !twoChannel;
        break;
    case 3:
        layers.map = true;
        layers.gainMap = true;
        break;
    default:
        break;
    }
    return layers;
}

QString DiagCaption(const QString& site, int32_t deviceId, const QString& modelName, int32_t model,
                    const QString& txFrequency, const QString& dateTime)
{
    QString caption = QStringLiteral("Diagnostics - ") + site.trimmed() + QStringLiteral(" - ID: ")
        + QString::number(deviceId) + QStringLiteral(" - ") + modelName + QStringLiteral(" - ");
    // This range is narrower than IsSwitchModel: models 20 and 26 still show a frequency.
    const bool noTransducer = (model >= 21 && model <= 25) || model == 5 || model == 11;
    if (!noTransducer)
        caption += QStringLiteral("Tx:") + txFrequency + QStringLiteral("KHz - ");
    return caption + dateTime;
}

QString VbBool(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

namespace {

QString TimerFields(const TraceFields& f)
{
    return QStringLiteral(" : gbTimeOut=") + VbBool(f.timeOut) + QStringLiteral(" : blDiagActivated=")
        + VbBool(f.diagActivated) + QStringLiteral(" : TimerEnable=") + VbBool(f.timerEnabled)
        + QStringLiteral(" : TimerInterval=") + QString::number(f.timerInterval);
}

QString WaitField(const TraceFields& f)
{
    return QStringLiteral(" : DiagTimerWait = ") + VbBool(f.diagTimerWait);
}

}  // namespace

QString TraceLine(const QString& now, const QString& label, const TraceFields& f)
{
    // The label ends in "ActiveFrmNo = ", so the window number must follow it directly.
    return now + label + QString::number(f.activeFrmNo) + QStringLiteral(" : gFormOpen(5)=")
        + QString::number(f.formOpen5) + TimerFields(f) + WaitField(f);
}

QString ErrorTraceLine(const QString& now, const TraceFields& f, const QString& description)
{
    return TraceLine(now, QStringLiteral(" -> FormDiag : DiagTimer_Error -> ActiveFrmNo = "), f) + kCrLf
        + QStringLiteral("Error: ") + description;
}

QString Error1TraceLine(const QString& now, const TraceFields& f, const QString& description)
{
    return now + QStringLiteral(" -> FormDiag : DiagTimer_Error1 -> ActiveFrmNo = ") + QString::number(f.activeFrmNo)
        + TimerFields(f) + WaitField(f) + kCrLf + QStringLiteral("Error: ") + description;
}

KeyOutcome DiagKeyPress(int16_t keyAscii)
{
    // Enter is used up here: the key becomes 0 and only the focus move remains.
    if (keyAscii == kKeyEnter)
        return {0, true};
    // The number boxes' one character rule ("," goes in as ".").
    NumberKeyPress(keyAscii);
    // NumberKeyPress has changed keyAscii in place, so this returns the filtered key, not the one
    // typed.
    return {keyAscii, false};
}

QString FilterEnteredText(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        // Codes above 0x7FFF would turn negative as int16_t, so they are dropped before the
        // conversion.
        const ushort u = c.unicode();
        if (u > 0x7FFF)
            continue;
        const KeyOutcome k = DiagKeyPress(int16_t(u));
        // Backspace passes as a key but is no text, and Enter arrives as 0, so neither is kept:
        // "1,5 m" becomes "1.5".
        if (k.key != 0 && k.key != 8)
            out += QChar(k.key);
    }
    return out;
}

}  // namespace vz::diag
