/*
 * Computes the linearization table of a vessel from its shape, dimensions and levels, and converts
 * single points between level, percent and value. ShapeGeometry turns millimetres into metres,
 * VolumeAt gives the volume up to a height, and CalcVolumeTable samples it into the table.
 * CalcVolFromMat and CalcMatFromVolPct then rely on the geometry and MaxVolume that
 * CalcVolumeTable left in the state, so it has to run first. Column 0 holds the level in mm above
 * the low level, column 1 the percent times 100 and column 2 the value.
 */
#include "tables/VesselTable.h"

#include <cmath>

namespace vz::tables {
namespace {

bool IsRound(int16_t id)
{
    return id == kCylinder || id == kConeBottom || id == kCutConeBottom;
}

// Volume of the virtual tip below the cut cone's bottom.
double TipVolume(const VesselGeometry& g)
{
    return kPi * g.r2 * g.r2 * g.t / 3;
}

// Volume of the bottom section.
double BottomVolume(const VesselState& s)
{
    const VesselGeometry& g = s.geometry;
    const double a = CrossSection(s);
    switch (s.VesselID) {
    case kConeBottom:
    case kPyramidBottom:
        return a * g.h1 / 3;
    case kCutConeBottom:
        // The full cone down to its virtual tip, h1 + t high, less the tip that is cut off.
        return a * (g.h1 + g.t) / 3 - TipVolume(g);
    default:
        return 0;
    }
}

bool Finite(double v)
{
    return std::isfinite(v);
}

bool TableFinite(const LinTable& t)
{
    for (int p = 0; p < kPointCount; ++p)
        for (int c = 0; c < 3; ++c)
            if (!Finite(t(p, c)))
                return false;
    return true;
}

}  // namespace

bool HasBottomSection(int16_t id)
{
    return id == kConeBottom || id == kPyramidBottom || id == kCutConeBottom;
}

double CrossSection(const VesselState& s)
{
    const VesselGeometry& g = s.geometry;
    return IsRound(s.VesselID) ? kPi * g.r * g.r : g.w * g.L;
}

// Column 2 is left as it is, so the full-scale value at the top point survives a new calculation.
void ClearLevelsAndPercents(LinTable& t)
{
    for (int p = 0; p < kPointCount; ++p) {
        t(p, 0) = 0;
        t(p, 1) = 0;
    }
}

// Levels are distances down from the transducer, while c and e are the heights of LowLevel and
// HiLevel above the vessel's bottom, in metres. With h2 = 2000, h3 = 500, LowLevel = 2300 and
// HiLevel = 700, c is 0.2 and e is 1.8. Fields the shape does not use keep their old values.
void ShapeGeometry(const VesselState& s, VesselGeometry& g)
{
    const auto& pv = s.ParamValue;
    const double h2 = pv[2];
    const double h3 = pv[3];
    g.H = h2 / 1000;
    g.c = (h2 - (s.LowLevel - h3)) / 1000;
    g.e = h2 / 1000 - (s.HiLevel / 1000.0 - h3 / 1000);
    switch (s.VesselID) {
    case kCylinder:
        g.r = pv[4] / 1000 / 2;
        break;
    case kRectangle:
        g.w = pv[4] / 1000;
        g.L = pv[5] / 1000;
        break;
    case kConeBottom:
        g.r = pv[4] / 1000 / 2;
        g.h1 = pv[5] / 1000;
        break;
    case kPyramidBottom:
        g.w = pv[4] / 1000;
        g.L = pv[5] / 1000;
        g.h1 = pv[6] / 1000;
        break;
    case kCutConeBottom:
        g.r = pv[4] / 1000;
        g.r2 = pv[5] / 1000;
        g.h1 = pv[6] / 1000;
        // Similar triangles give the height of the missing tip. r and r2 still hold diameters
        // here, which is fine for a ratio: 2 m, 0.5 m and h1 = 0.9 m give t = 0.3 m. Equal
        // diameters would divide by zero, which CalcVolumeTable rules out beforehand.
        g.t = g.h1 * g.r2 / (g.r - g.r2);
        g.r /= 2;
        g.r2 /= 2;
        break;
    default:
        break;
    }
}

double VolumeAt(const VesselState& s, double y)
{
    const VesselGeometry& g = s.geometry;
    const double a = CrossSection(s);
    switch (s.VesselID) {
    case kCylinder:
    case kRectangle:
        return a * y;
    case kConeBottom:
    case kPyramidBottom:
        if (y >= g.h1)
            return a * (y - g.h1) + BottomVolume(s);
        // The cross-section shrinks with the square of y / h1, so the volume goes with the cube.
        // At y = h1 this gives a * h1 / 3, the same as BottomVolume, so the two parts join without
        // a step.
        return a * y * y * y / (3 * g.h1 * g.h1);
    case kCutConeBottom:
        if (y >= g.h1)
            return a * (y - g.h1) + BottomVolume(s);
        // Heights are counted from the virtual tip, t below the bottom, and the tip's volume is
        // taken off again; at y = 0 the two terms cancel.
        return a * std::pow(y + g.t, 3) / (3 * (g.h1 + g.t) * (g.h1 + g.t)) - TipVolume(g);
    default:
        return 0;
    }
}

QString CalcVolumeTable(VesselState& s, const QString& overflowText)
{
    if (s.VesselID == kUniversalTable || s.VesselID == kDistanceTable)
        return {};
    const auto& pv = s.ParamValue;
    const double h3 = pv[3];
    if (s.VesselID == kCutConeBottom && !(pv[4] > pv[5]))
        return kCutConeDiameterText;

    VesselState n = s;  // computed aside; taken over only when every number is sound
    ClearLevelsAndPercents(n.table);
    VesselGeometry& g = n.geometry;
    ShapeGeometry(s, g);
    n.blLowInBottom = false;
    const bool geometric = n.VesselID >= kCylinder && n.VesselID <= kCutConeBottom;
    const double vtot = geometric ? VolumeAt(n, g.H) : 0;
    const double d = BottomVolume(n);
    const double ve = geometric ? VolumeAt(n, g.e) : 0;
    const bool bottom = HasBottomSection(n.VesselID);
    // The low level lies inside the bottom section when h1 is above c.
    if (bottom && g.h1 - g.c > 0)
        n.blLowInBottom = true;

    LinTable& t = n.table;
    // A vessel without height gets no samples and no volume, which also avoids dividing by a total
    // of 0.
    if (g.H == 0) {
        t(kTopPoint, 1) = 10000;
        n.MaxVolume = 0;
    } else {
        const double a = CrossSection(n);
        if (n.VesselID == kCylinder || n.VesselID == kRectangle) {
            // Thirty steps in metres, the 30000 being 30 steps times 1000 mm: levels 2300 and 800
            // give 0.05, so point 3 stands at 150 mm.
            const double step = (s.LowLevel - s.HiLevel) / 30000.0;
            for (int i = 0; i < 30; ++i) {
                t(i, 0) = i * step * 1000;
                if (vtot != 0)
                    t(i, 1) = VolumeAt(n, g.c + i * step) / vtot * 10000;
            }
        } else if (bottom && g.c >= g.h1) {
            const double step = (g.H - g.c) / 30;
            const double vc = VolumeAt(n, g.c);
            for (int i = 0; i < 30; ++i) {
                t(i, 0) = i * step * 1000;
                if (vtot > 0)
                    t(i, 1) = (a * (i * step) + vc) / vtot * 10000;
            }
        } else if (bottom) {
            // 29 steps place a point exactly where the bottom section ends and the curve turns
            // straight: h1 = 0.7 and c = 0.12 give 20 mm steps and point 29 at 580 mm.
            const double step = (g.h1 - g.c) / 29;
            for (int i = 0; i < 29; ++i) {
                t(i, 0) = i * step * 1000;
                if (vtot > 0)
                    t(i, 1) = VolumeAt(n, g.c + i * step) / vtot * 10000;
            }
            t(29, 0) = (g.h1 - g.c) * 1000;
            if (vtot > 0)
                t(29, 1) = d / vtot * 10000;
        }
        t(kHiLevelPoint, 0) = (g.e - g.c) * 1000;
        if (vtot > 0)
            t(kHiLevelPoint, 1) = ve / vtot * 10000;
        t(kTopPoint, 0) = s.LowLevel - h3;
        t(kTopPoint, 1) = 10000;
        // MaxVolume carries a factor of 1000 besides the unit factor; both conversions below take
        // it out again.
        n.MaxVolume = double(n.UnitFactor) * vtot * 1000;
    }

    // A single infinite or undefined number in the table, volume or geometry rejects the whole
    // result.
    const bool sound = TableFinite(t) && Finite(n.MaxVolume) && Finite(g.H) && Finite(g.c)
        && Finite(g.e) && Finite(g.r) && Finite(g.w) && Finite(g.L) && Finite(g.h1)
        && Finite(g.r2) && Finite(g.t);
    // On failure the old levels and percents are cleared, while geometry, MaxVolume and column 2
    // of s stay as they were.
    if (!sound) {
        ClearLevelsAndPercents(s.table);
        return overflowText;
    }
    s = n;
    return {};
}

QString CalcVolFromMat(VesselState& s, int row, double level)
{
    const int p = kPointCount - row;
    LinTable& t = s.table;
    const double y = level / 1000 + s.geometry.c;
    const double v = VolumeAt(s, y) * double(s.UnitFactor);
    double percent = t(p, 1);
    // The extra 1000 cancels the one in MaxVolume. With UnitFactor 1 and MaxVolume 2000, 0.5 m3
    // gives 2500, that is 25 %, and a top value of 20000 gives 5000. When MaxVolume is 0 the
    // stored percent is kept.
    if (s.MaxVolume > 0)
        percent = v / s.MaxVolume * 10000 * 1000;
    const double value = percent / 10000 * t(kTopPoint, 2);
    if (!Finite(v) || !Finite(percent) || !Finite(value))
        return kVolFromMatFailedText;
    t(p, 1) = percent;
    t(p, 2) = value;
    return {};
}

// The way back from CalcVolFromMat: the percent in column 1 gives the value and the level. Both
// are stored only after every check has passed, so a refused row is unchanged.
QString CalcMatFromVolPct(VesselState& s, int row)
{
    const int p = kPointCount - row;
    LinTable& t = s.table;
    const VesselGeometry& g = s.geometry;
    const double value = t(p, 1) / 10000 * t(kTopPoint, 2);
    const double f = t(p, 1) / 10000;
    if (s.UnitFactor == 0)
        return kMatFromVolFailedText;
    // Back to cubic metres: MaxVolume 2000, UnitFactor 1 and 2500 in the table give 0.5.
    const double v = s.MaxVolume / double(s.UnitFactor) / 1000 * f;
    const bool geometric = s.VesselID >= kCylinder && s.VesselID <= kCutConeBottom;
    const double a = CrossSection(s);
    if (geometric && a == 0)
        return kMatFromVolFailedText;
    const bool lowInStraightPart = g.c >= g.h1;
    double y = 0;
    switch (s.VesselID) {
    case kCylinder:
    case kRectangle:
        y = v / a - g.c;
        break;
    case kConeBottom:
    case kPyramidBottom:
    case kCutConeBottom:
        if (lowInStraightPart) {
            // The volume below the low level, from the same geometry as the table.
            y = (v - VolumeAt(s, g.c)) / a;
        } else {
            const double tip = s.VesselID == kCutConeBottom ? g.t : 0;
            const double below = s.VesselID == kCutConeBottom ? TipVolume(g) : 0;
            // Solves VolumeAt's cubic for the height above the tip. For a cone with a = 3, h1 = 1
            // and v = 0.125 the argument is 0.125 and its root 0.5; c and the tip are then taken
            // off to count from the low level.
            const double arg = (g.h1 + tip) * (g.h1 + tip) * 3 * (v + below) / a;
            if (arg < 0)
                return kMatFromVolFailedText;
            y = std::cbrt(arg) - g.c - tip;
        }
        break;
    default:
        y = 0;
        break;
    }
    if (!Finite(value) || !Finite(y))
        return kMatFromVolFailedText;
    t(p, 2) = value;
    t(p, 0) = 1000 * y;
    return {};
}

void ResetTableToTop(VesselState& s)
{
    LinTable& t = s.table;
    // The top point is set first because the loop below copies it into points 1 to 30, value
    // included; point 0 stays at zero.
    t(kTopPoint, 0) = double(s.LowLevel) - s.HiLevel;
    t(kTopPoint, 1) = 10000;
    for (int c = 0; c < 3; ++c)
        t(0, c) = 0;
    for (int p = 1; p < kTopPoint; ++p)
        for (int c = 0; c < 3; ++c)
            t(p, c) = t(kTopPoint, c);
}

// The top point is left out of the loop, so its value is not recalculated: 2500 with a top of
// 20000 gives 5000.
void ValuesFromPercent(LinTable& table, double top)
{
    for (int p = 0; p < kTopPoint; ++p)
        table(p, 2) = table(p, 1) / 10000 * top;
}

void ResetDistanceTable(VesselState& s)
{
    LinTable& t = s.table;
    // Columns 0 and 1 start out equal at each point: HiLevel at point 0 and LowLevel at all the
    // others, with column 2 at zero.
    t(0, 0) = t(0, 1) = s.HiLevel;
    t(0, 2) = 0;
    for (int p = 1; p < kPointCount; ++p) {
        t(p, 0) = t(p, 1) = s.LowLevel;
        t(p, 2) = 0;
    }
}

}  // namespace vz::tables
