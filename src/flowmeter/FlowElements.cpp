/*
 * Keeps the parameter list of each primary element and turns a head into a flow. The table has to
 * be filled by init first; after that the lookups return an entry or null, and the limit check and
 * the field names work from such an entry. The flow formulas use no table and no shared state: the
 * caller passes in every dimension. Each formula has two forms, an absolute one from the
 * dimensions and a scaled one that takes qMax at hMax as its fixed point.
 */
#include "flowmeter/FlowElements.h"

#include "core/NumberFormat.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace vz {

namespace {

// Limits are given in raw terms, so the shown range follows from the divisor: raw 100 to 400 with
// divisor 100 is 1.00 to 4.00. The fields not set here, bytes and lastRaw, keep their defaults.
FlowElementParam entry(int32_t address, const char* format, double divisor, double rawMin, double rawMax, bool length,
                       const char* label, bool temperature = false)
{
    FlowElementParam p;
    p.address = address;
    p.format = QString::fromLatin1(format);
    p.divisor = divisor;
    p.rawMin = rawMin;
    p.rawMax = rawMax;
    p.length = length;
    p.label = QString::fromLatin1(label);
    p.temperature = temperature;
    return p;
}

// Coefficients run from the constant term upwards: {1, 2, 3} at x = 2 gives 1 + 4 + 12 = 17.
double poly(std::initializer_list<double> c, double x)
{
    double sum = 0;
    double power = 1;
    for (double k : c) {
        sum += k * power;
        power *= x;
    }
    return sum;
}

// Maps infinity and NaN to -1; a finite result passes unchanged, whatever its sign.
double failedIfNotFinite(double q)
{
    return std::isfinite(q) ? q : -1.0;
}

constexpr double kTwoG = 19.6132;
constexpr double kG = 9.8066;
constexpr double kPi = 3.1415;  // as the instrument's own formulas take it

}  // namespace

void FlowElementTable::init()
{
    // Starting from empty entries also drops each lastRaw, so a repeated call forgets the values
    // read so far.
    table_ = {};
    table_[kElemPowerLaw][0] = entry(30, "0.00", 100, 100, 400, false, "Exponent");
    table_[kElemPowerLaw][1] = entry(2021, "0.000", 1000, 1, 65535, false, "K Factor");
    // Registers 2003 and 2004 occur under several elements and at different positions. Each entry
    // has its own lastRaw, so updating one does not update the entry of another element for the
    // same register.
    table_[kElemVNotch][0] = entry(2003, "0.000", 1000, 1, 65535, true, "AWidth B");
    table_[kElemVNotch][1] = entry(2004, "0.000", 1000, 1, 65535, true, "CHight P");
    table_[kElemVNotch][2] = entry(2005, "0.00", 100, 2000, 10000, false, "Angle");
    table_[kElemRectWeir][0] = entry(2006, "0.000", 1000, 0, 65535, true, "CWidth b");
    table_[kElemRectWeir][1] = entry(2003, "0.000", 1000, 1, 65535, true, "AWidth B");
    table_[kElemRectWeir][2] = entry(2004, "0.000", 1000, 1, 65535, true, "CHight P");
    table_[kElemFlume][0] = entry(2007, "0.000", 1000, 1, 65535, true, "Throad b");
    table_[kElemFlume][1] = entry(2003, "0.000", 1000, 1, 65535, true, "AWidth B");
    table_[kElemFlume][2] = entry(2008, "0.000", 1000, 1, 65535, true, "Throad L");
    table_[kElemFlume][3] = entry(2004, "0.000", 1000, 1, 65535, true, "Hump P");
    table_[kElemFlume][4] = entry(2009, "0.000", 1000, 3, 2000, false, "Rough Ks");
    table_[kElemFlume][5] = entry(2010, "0.0", 10, 0, 1000, false, "Avg Temp", true);
}

// One null check covers everything a caller can get wrong: an index out of range, element 0, and a
// slot init left empty, such as parameter 2 of the power law.
FlowElementParam* FlowElementTable::at(int element, int param)
{
    if (element < 1 || element >= kFlowElementCount || param < 0 || param >= kFlowElementParams)
        return nullptr;
    FlowElementParam& p = table_[size_t(element)][size_t(param)];
    return p.valid() ? &p : nullptr;
}

const FlowElementParam* FlowElementTable::at(int element, int param) const
{
    // The cast is harmless because the other overload changes nothing, and the result becomes
    // const again on return.
    return const_cast<FlowElementTable*>(this)->at(element, param);
}

int FlowElementTable::count(int element) const
{
    // Stops at the first empty slot, so an element's entries must be filled from 0 without gaps.
    // The bound ends the loop for the flume, which uses all six.
    int n = 0;
    while (n < kFlowElementParams && at(element, n))
        ++n;
    return n;
}

QString FlowElementName(const FlowElementParam& p, double distFactor)
{
    if (!p.length)
        return p.label;
    return p.label + (distFactor > 1 ? QStringLiteral("(ft)") : QStringLiteral("(m)"));
}

QString FlowElementRefusal(const FlowElementParam& p, double shown, double distFactor)
{
    // Without a divisor there is no raw scale: any value is accepted, and the limit texts below
    // never divide by zero.
    if (p.divisor == 0)
        return {};
    // Only lengths are converted back to metres. With a factor of 3.28, a typed 3.28 ft and
    // divisor 1000 give raw 1000.
    const double factor = p.length ? distFactor : 1.0;
    // The nearest whole raw value, so that the limits as shown are themselves taken.
    const double raw = std::nearbyint(shown * p.divisor / factor);
    // Both limits are inclusive. NaN fails both comparisons and is therefore refused.
    if (raw >= p.rawMin && raw <= p.rawMax)
        return {};
    return FlowElementName(p, distFactor) + QStringLiteral(" must be >= ") +
           FormatPicture(p.rawMin / p.divisor * factor, p.format) + QStringLiteral(" and <= ") +
           FormatPicture(p.rawMax / p.divisor * factor, p.format);
}

// The absolute form uses K and ignores hMax and qMax; the scaled form does the reverse. With n =
// 2, half of hMax gives a quarter of qMax. Infinity is turned into NaN too, so the caller has one
// failure value to test.
double CalcPowerLawFlow(double K, double n, double h, double hMax, double qMax, bool blAbsolute)
{
    const double q = blAbsolute ? K * std::pow(h, n) : qMax * std::pow(h / hMax, n);
    return std::isfinite(q) ? q : std::numeric_limits<double>::quiet_NaN();
}

double CalcRectWeirFlow(double b, double B, double P, double h, double hMax, double qMax, bool blAbsolute)
{
    // A zero B makes the ratio infinite or NaN, which must be caught before a band is chosen from
    // it.
    const double r = b / B;
    if (!std::isfinite(r))
        return -1;
    const double C1 = poly({0.58751, 0.0030012, 0.010419}, r);
    double C2 = 0;
    // Each band includes its lower end, so 0.4 belongs to the next one. For b = 0.3 and B = 1, C2
    // is -0.0023 - 0.00459 + 0.007992 = 0.001102.
    if (r >= 0 && r < 0.4)
        C2 = poly({-0.0023, -0.0153, 0.0888}, r);
    else if ((r >= 0.4 && r < 0.6) || r < 0)
        C2 = poly({0.027, -0.129, 0.19}, r);
    else if (r >= 0.6 && r < 0.8)
        C2 = poly({0.009, -0.075, 0.15}, r);
    else if (r >= 0.8 && r <= 1)
        C2 = poly({-0.395, 0.87, -0.4}, r);
    else
        C2 = poly({0.58751, 0.0030012, 0.010419}, r);
    const double kb = poly({0.0024006, -0.0027583, 0.027215, -0.097053, 0.16649, -0.09719}, r);
    const double Ce = C1 + C2 * h / P;
    const double CeMax = C1 + C2 * hMax / P;
    const double he = h + 0.0001;
    const double heMax = hMax + 0.0001;
    const double be = b + kb;
    if (blAbsolute)
        return failedIfNotFinite(2.0 / 3.0 * Ce * std::sqrt(kTwoG) * be * std::pow(he, 1.5));
    // The effective width is the same at both heads and cancels out; Ce depends on the head and
    // has to stay as a ratio. At h = hMax the result is qMax.
    return failedIfNotFinite(qMax * (Ce / CeMax) * std::pow(he / heMax, 1.5));
}

double CalcVNotchFlow(double B, double P, double angle, double h, double hMax, double qMax, bool blAbsolute)
{
    // Exact equality works for an angle held as raw 9000 with divisor 100, since 9000 / 100 is
    // exactly 90.
    const bool band90 = angle == 90;
    const bool band53 = angle >= 53.11 && angle <= 53.16;
    const bool band28 = angle >= 28.04 && angle <= 28.09;
    const bool fullyContracted = B >= 1.0 && P >= 0.45 && h <= 0.38 && (band90 || band53 || band28);
    // The head correction and the general coefficient are fitted to the angle in degrees.
    const double kh = poly({0.0053185, -0.00016586, 2.6276e-06, -2.1314e-08, 7.0845e-11}, angle);
    const double he = h + kh;
    const double heMax = hMax + kh;
    // This form uses only the corrected heads and the exponent, so B, P and the contraction test
    // have no effect on it.
    if (!blAbsolute)
        return failedIfNotFinite(qMax * std::pow(he / heMax, 2.5));
    if (fullyContracted) {
        // K stands in for the 8/15, tangent and gravity factors of the general formula. It halves
        // from band to band as the tangent of the half angle does: about 1, 0.5 and 0.25. Ce is
        // evaluated at the measured head h, while the power takes the corrected he.
        double Ce = 0;
        double K = 0;
        if (band90) {
            K = 2.3625;
            Ce = poly({0.64607, -1.0929, 7.8276, -28.143, 50.563, -36.049}, h);
        } else if (band53) {
            K = 1.18125;
            Ce = poly({0.63595, -0.56543, 3.0402, -9.1125, 14.617, -9.7944}, h);
        } else {
            K = 0.590625;
            Ce = poly({0.70241, -1.507, 10.058, -36.706, 69.535, -53.423}, h);
        }
        return failedIfNotFinite(Ce * K * std::pow(he, 2.5));
    }
    const double Ce = poly({0.60723, -0.00088456, 6.2403e-06}, angle);
    const double theta = angle * kPi / 180.0;
    return failedIfNotFinite(8.0 / 15.0 * Ce * std::tan(theta / 2) * std::sqrt(kTwoG) * std::pow(he, 2.5));
}

double CalcFlumeFlow(double b, double B, double L, double P, double h, double hMax, double qMax, bool blAbsolute)
{
    // Must come before the coefficients, which divide by the head; no head counts as zero flow,
    // not as a failure.
    if (h <= 0)
        return 0;
    // Below a head of 0.003 L the base turns negative and the power gives NaN, so the result is
    // -1. With L = 1 m that happens at 2 mm, for example.
    const auto Cd = [&](double y) { return std::pow(1 - 0.003 * L / y, 1.5) * (1 - 0.006 * L / b); };
    const auto Cv = [&](double y) {
        const double t = Cd(y) * y / (P + y) * b / B;
        const double x = 4.0 / 27.0 * t * t;
        return poly({1.0, 1.4946, 5.3631, 4.2254, 291.16}, x);
    };
    if (blAbsolute)
        return failedIfNotFinite(std::pow(2.0 / 3.0, 1.5) * std::sqrt(kG) * Cv(h) * Cd(h) * b * std::pow(h, 1.5));
    // Cv and Cd vary with the head and are therefore taken at both heads; the constants and the
    // width factor cancel.
    return failedIfNotFinite(qMax * std::pow(h / hMax, 1.5) * (Cv(h) / Cv(hMax)) * (Cd(h) / Cd(hMax)));
}

}  // namespace vz
