/*
 * Turns the raw channel counts of a probe sample into voltages, temperature, frequency, flow,
 * volume and conductivity. ConvertSample runs the steps, and later ones read sample fields that
 * earlier ones set, so their order matters. A step that can fail hands back a Converted; on
 * failure ConvertSample leaves the old field in place and carries on with it. The fixed curves
 * stand apart from this chain and work from their own built-in points.
 */
#include "logger/ProbeConversions.h"

#include "core/NumberFormat.h"

#include <cmath>

namespace vz::logger {

namespace {

// The old run-time errors a step can meet.
ConversionError invalidCall() { return {5, QStringLiteral("Invalid procedure call or argument")}; }
ConversionError divisionByZero() { return {11, QStringLiteral("Division by zero")}; }
ConversionError subscriptOutOfRange() { return {9, QStringLiteral("Subscript out of range")}; }

Converted fail(ConversionError e) { return {0, std::move(e)}; }

// A slope held to 10 significant digits.
double tenDigits(double v)
{
    // The logarithm of 0 is minus infinity, so 0 has to leave before the scale is worked out.
    if (v == 0)
        return 0;
    // For 1181.8181818 the magnitude is 3, the scale 10^6 and the result 1181.818182.
    const double magnitude = std::floor(std::log10(std::fabs(v)));
    const double scale = std::pow(10.0, 9 - magnitude);
    return std::round(v * scale) / scale;
}

// Probe 1 and every number outside 2 to kProbeCount give index 0, so the result stays inside the
// per-probe arrays.
size_t probeIndex(int probe) { return probe >= 2 && probe <= kProbeCount ? size_t(probe - 1) : 0; }

} // namespace

// Gets the resistance r from the divider voltage, then solves a quadratic in temperature for the
// root near 0. A count of 2100 gives r of about 1052.6 and a temperature of about 13.8.
Converted calcPT1000Temp(double raw)
{
    if (raw < 2051)
        return {0, std::nullopt};
    const double v = raw * 2.5 / 4095;
    if (2.5 - v == 0)
        return fail(divisionByZero());
    const double r = v * 1000 / (2.5 - v);
    const double a = 0.00601875 / 100 + 0.00375;
    const double b = -0.00601875 / (100.0 * 100.0);
    const double h = std::fabs(a / (2 * b));
    const double radicand = h * h + (r / 1000 - 1) / b;
    // The negated comparison also catches NaN, which a plain "radicand < 0" would let through.
    if (!(radicand >= 0) || !std::isfinite(radicand))
        return fail(invalidCall());
    return {std::fabs(std::sqrt(radicand) - h), std::nullopt};
}

// A weighted mean in which the old value counts d times and the new one once: previous 10, new 14
// and d = 3 give 44 / 4 = 11. With d = 0 the new value passes unchanged.
Converted dampValue(double previous, double newValue, double d)
{
    if (d + 1 == 0)
        return fail(divisionByZero());
    return {(previous * d + newValue) / (d + 1), std::nullopt};
}

// With rows (1, 0.5, 200) and (2, 0.7, 300), an x of 0.55 gives 200 + 100 / 0.2 * 0.05 = 225. The
// rows must ascend in X, because the first row above x is taken as the upper end of the segment.
Converted interpolate(const RefTable& table, double x)
{
    if (table.empty())
        return fail(subscriptOutOfRange());
    const size_t n = table.size() - 1;
    if (n == 0)
        return {0, std::nullopt};
    if (x <= table[0][1])
        return {table[0][2], std::nullopt};
    if (x >= table[n][1])
        return {table[n][2], std::nullopt};
    for (size_t i = 0; i <= n; ++i) {
        if (x == table[i][1])
            return {table[i][2], std::nullopt};
        // Row i - 1 exists here: x at or below the first row has already returned, so i is at
        // least 1.
        if (x < table[i][1]) {
            const double dx = table[i][1] - table[i - 1][1];
            if (dx == 0)
                return fail(divisionByZero());
            return {table[i - 1][2] + (table[i][2] - table[i - 1][2]) / dx * (x - table[i - 1][1]), std::nullopt};
        }
    }
    // A NaN x fails every comparison above and ends here with 0.
    return {0, std::nullopt};
}

double calcVolume(double c1, double c2, double c3, double c4, bool moreResolution)
{
    const double vol = (c1 - c4) + (c2 - c3);
    return moreResolution ? vol / 2 : vol;
}

// 1.2345 becomes 1234.5 and then 1.234, while 1.2355 becomes 1235.5 and then 1.236.
double RoundVolume(double vol)
{
    // Through the decimal text, so that 1.2345 (stored a little below) is a half like on paper.
    const double thousandths = QString::number(vol * 1000, 'g', 12).toDouble();
    return RoundHalfEven(thousandths) / 1000;
}

// For 900 uS at 20 degrees, RefTemp 25 and Factor 0.02, uSC is 900 + 90 = 990 and uSCNew is 900 *
// 100 / 90 = 1000, before offsets. The index p is used unchecked, so callers must keep it in
// range.
CompensatedUs CompensateConductivity(double uS, double temp, const LoggerValues& settings, size_t p)
{
    double x = 100 - (25 - temp) * 2;
    // Reached at exactly -25 degrees, where 100 - 50 * 2 is 0.
    if (x == 0)
        x = 0.1;
    return {uS - uS * settings.Factor * (temp - settings.RefTemp) - settings.uSOS[p],
            uS * 100 / x - settings.uS2OS[p]};
}

// The table in use is overwritten for each sample, so a change made to refUsPts alone is lost at
// the next one; change refUsProbe instead.
void selectProbeRefTable(ReferenceTables& tables, int probe)
{
    tables.refUsPts = tables.refUsProbe[probeIndex(probe)];
}

const std::vector<std::array<double, 2>>& FixedUsCurve()
{
    static const std::vector<std::array<double, 2>> points = {
        {0.15, 58.4},   {0.204, 82.4},  {0.237, 96.1},  {0.281, 119.7}, {0.38, 174},    {0.434, 206},
        {0.46, 222},    {0.499, 256},   {0.543, 287},   {0.568, 309},   {0.575, 323},   {0.605, 345},
        {0.677, 406},   {0.726, 448},   {0.768, 483},   {0.812, 528},   {0.847, 564},   {0.877, 596},
        {0.896, 617},   {0.928, 653},   {0.967, 700},   {0.982, 718},   {1.004, 744},   {1.018, 763},
        {1.029, 778},   {1.043, 796},   {1.055, 813},   {1.067, 829},   {1.094, 866},   {1.11, 891},
        {1.128, 916},   {1.137, 934},   {1.192, 1025},  {1.213, 1064},  {1.246, 1124},  {1.28, 1194},
        {1.343, 1342},  {1.367, 1403},  {1.387, 1445},  {1.424, 1535},  {1.451, 1615},  {1.483, 1733},
        {1.5, 1848},    {1.51, 1928},   {1.532, 2030},  {1.564, 2140}};
    return points;
}

// Between points the slope is cut to ten digits: x = 1.0 lies between 0.982 and 1.004, so the
// result is 718 + 1181.818182 * 0.018, about 739.27.
double calcUsFromVolFixed(double x)
{
    const auto& pts = FixedUsCurve();
    if (x <= pts.front()[0])
        return pts.front()[1];
    if (x >= pts.back()[0])
        return pts.back()[1];
    for (size_t i = 1; i < pts.size(); ++i) {
        if (x < pts[i][0]) {
            const double slope = tenDigits((pts[i][1] - pts[i - 1][1]) / (pts[i][0] - pts[i - 1][0]));
            return pts[i - 1][1] + slope * (x - pts[i - 1][0]);
        }
    }
    return pts.back()[1];
}

const std::vector<FlowBand>& FixedFlowBands()
{
    static const std::vector<FlowBand> bands = {{0.6, 1.858065, 0.191705},  {0.99, 10.676769, 1.533914},
                                                {1.02, 15.013308, 1.268711}, {1.06, 19.491102, 0.671661},
                                                {1.22, 29.691507, 0.12549},  {1.37, 31.936153, 0.487786}};
    return bands;
}

double calcFlowFromFreqFixed(double x)
{
    const auto& bands = FixedFlowBands();
    if (x < bands.front().from)
        return 0;
    // The last band reaches 31.936153 + 43 * 0.487786 = 52.910951 at 1.8, so the cap joins it
    // without a jump.
    if (x > 1.8)
        return kFixedFlowTop;
    const FlowBand* band = &bands.front();
    // The last band starting at or below x wins, so the bands must stay in ascending order. For x
    // = 1.1 that is the 1.06 band: 19.491102 + 4 * 0.671661 = 22.177746.
    for (const FlowBand& b : bands) {
        if (x >= b.from)
            band = &b;
    }
    return band->base + (x - band->from) * 100 * band->slope;
}

QStringList ConvertSample(ProbeSample& s, int probe, ReferenceTables& tables, const LoggerValues& settings,
                          std::optional<double> inputV)
{
    QStringList failures;
    const auto failed = [&failures](const char* step, const ConversionError& e) {
        failures << QString::fromLatin1(step) + QStringLiteral(" : ") + e.description;
    };
    const size_t p = probeIndex(probe);

    // 1. The probe's reference points.
    selectProbeRefTable(tables, probe);
    // 2, 3. Input and electrode voltages.
    s.InputV = inputV ? *inputV : s.raw[6] / 4095 * 5;
    // InputV has to be set before the four electrode voltages, which are fractions of it.
    s.C1 = s.raw[0] * s.InputV / 4095;
    s.C2 = s.raw[1] * s.InputV / 4095;
    s.C3 = s.raw[2] * s.InputV / 4095;
    s.C4 = s.raw[3] * s.InputV / 4095;
    // 4. Temperature.
    if (const Converted t = calcPT1000Temp(s.raw[4]); t.ok())
        s.Temp = t.value - settings.TempOS[p];
    else
        failed("Temp", *t.error);
    // 5, 6. Frequency and flow (the flow table is in kHz).
    s.Freq = s.raw[5] != 0 ? 3.6864e6 / s.raw[5] : 0;
    // A raw count of 4096 gives 900 Hz and is looked up as 0.9 kHz; a count of 0 gives 0 Hz
    // instead of a division by zero.
    if (const Converted f = interpolate(tables.refFlowPts, s.Freq / 1000); f.ok())
        s.Flow = f.value;
    else
        failed("Flow", *f.error);
    // 7, 8. Volume and conductivity.
    s.Vol = calcVolume(s.C1, s.C2, s.C3, s.C4, settings.bMoreResolution);
    if (const Converted us = interpolate(tables.refUsPts, RoundVolume(s.Vol)); us.ok())
        s.uS = us.value;
    else
        failed("uS", *us.error);
    // 9, 10. Compensation to the reference temperature, both forms, and the offsets (the caller
    // damps).
    const CompensatedUs c = CompensateConductivity(s.uS, s.Temp, settings, p);
    // Both values are set even after a failed step, then resting on the Temp or uS the sample
    // already held.
    s.uSC = c.uSC;
    s.uSCNew = c.uSCNew;
    return failures;
}

} // namespace vz::logger
