/*
 * Computes a head-to-flow table from a vessel's geometry and keeps a single point consistent after
 * an edit. CalcFlowTable has to run first, because it fills the geometry, the percentages and
 * MaxVolume on which the point edits rely. An edited percentage is turned back into a head by
 * HeightOfVolume, while an edited head goes to CalcVolFromMat. The edits change the given
 * VesselState in place, and a non-empty text reports a failure.
 */
#include "tables/FlowTable.h"


#include <cmath>

namespace vz::tables {
namespace {

bool IsGeometric(int16_t id)
{
    // A range test, which holds only while the geometric shapes keep consecutive ids from
    // kCylinder to kCutConeBottom.
    return id >= kCylinder && id <= kCutConeBottom;
}

// Dividing: a zero divisor or a result that is not finite is a fault.
bool Divide(double n, double d, double& out)
{
    // With a zero divisor `out` is untouched, but a quotient that is not finite has already been
    // stored in it, so use `out` only after true.
    if (d == 0)
        return false;
    out = n / d;
    return std::isfinite(out);
}

}  // namespace

QString CalcFlowTable(VesselState& s)
{
    if (!IsGeometric(s.VesselID))
        return {};
    const auto& pv = s.ParamValue;
    // Written as a negated "greater than" so that a NaN diameter is refused too. It stands before
    // the table is cleared, so a refusal changes nothing.
    if (s.VesselID == kCutConeBottom && !(pv[4] > pv[5]))
        return kCutConeDiameterText;

    LinTable& t = s.table;
    ClearLevelsAndPercents(t);
    VesselGeometry& g = s.geometry;
    ShapeGeometry(s, g);
    s.blLowInBottom = false;

    const double vt = VolumeAt(s, g.H);
    const double vh = VolumeAt(s, g.e);
    if (!std::isfinite(vt) || !std::isfinite(vh))
        return kFlowCalcOverflowText;
    const bool bottom = HasBottomSection(s.VesselID);
    if (bottom && g.h1 - g.c > 0)
        s.blLowInBottom = true;

    // Ends as a success before any division: the percentage of the top point is set and the
    // maximum is 0.
    if (g.H == 0) {
        t(kTopPoint, 1) = 10000;
        s.MaxVolume = 0;
        return {};
    }

    // Steps are in metres and the levels in mm, hence 30 * 1000: levels 6000 and 0 give 0.2 m.
    // When g.c is below g.h1, 29 steps bring point 29 to g.h1; g.c 0.1 and g.h1 3.0 give 0.1 m.
    double step = 0;
    if (!bottom)
        step = (s.LowLevel - s.HiLevel) / 30000.0;
    else if (g.c < g.h1)
        step = (g.h1 - g.c) / 29;
    else
        step = (g.H - g.c) / 30;
    // With a vt of 0 the loop still writes the heads and skips the percentages; the division for
    // kHiLevelPoint then reports the fault.
    const bool divides = bottom ? vt > 0 : vt != 0;
    for (int j = 0; j < 30; ++j) {
        const double head = j * step * 1000;
        if (!std::isfinite(head))
            return kFlowCalcOverflowText;
        t(j, 0) = head;
        if (divides) {
            double pct = 0;
            if (!Divide(VolumeAt(s, g.c + j * step), vt, pct) || !std::isfinite(pct * 10000))
                return kFlowCalcOverflowText;
            t(j, 1) = pct * 10000;
        }
    }
    if (bottom && g.c < g.h1 && vt > 0) {
        double pct = 0;
        // Replaces the loop's value with the exact one, so rounding in 29 * step cannot move this
        // point off g.h1.
        t(29, 0) = (g.h1 - g.c) * 1000;
        if (!Divide(VolumeAt(s, g.h1), vt, pct))
            return kFlowCalcOverflowText;
        t(29, 1) = pct * 10000;
    }
    t(kHiLevelPoint, 0) = (g.e - g.c) * 1000;
    double pct = 0;
    if (!Divide(vh, vt, pct))
        return kFlowCalcOverflowText;
    t(kHiLevelPoint, 1) = pct * 10000;
    t(kTopPoint, 0) = s.LowLevel - pv[3];
    t(kTopPoint, 1) = 10000;
    // MaxVolume is 1000 times the volume in the chosen unit: 12.5 cubic metres at factor 1 give
    // 12500. It is checked before it is stored, so an overflow keeps the old maximum.
    const double maxVolume = double(s.UnitFactor) * vt * 1000;
    if (!std::isfinite(maxVolume))
        return kFlowCalcOverflowText;
    s.MaxVolume = maxVolume;
    return {};
}

double HeightOfVolume(const VesselState& s, double v)
{
    const VesselGeometry& g = s.geometry;
    const double a = CrossSection(s);
    if (!IsGeometric(s.VesselID))
        return 0;
    if (a == 0)
        return NAN;
    if (!HasBottomSection(s.VesselID))
        return v / a;
    const double vBottom = VolumeAt(s, g.h1);
    // Above g.h1 the cross-section is constant, so the remaining volume adds height linearly.
    if (v >= vBottom)
        return g.h1 + (v - vBottom) / a;
    if (s.VesselID == kCutConeBottom) {
        // The volume of a cone with radius g.r2 and height g.t. Adding it to v lets the height
        // follow a plain cube law from that cone's apex; g.t is then taken off again.
        const double tip = kPi * g.r2 * g.r2 * g.t / 3;
        // A negative base has no real cube root here: not finite, as a fault.
        return std::pow((v + tip) * 3 * (g.h1 + g.t) * (g.h1 + g.t) / a, 1.0 / 3) - g.t;
    }
    // Volume grows with the cube of the height: with a = 3, g.h1 = 2 and v = 0.25 the root of 3 *
    // 4 * 0.25 / 3 = 1 gives 1 m.
    return std::pow(3 * g.h1 * g.h1 * v / a, 1.0 / 3);
}

QString RecalcPointFromLevel(VesselState& s, int row, double head)
{
    // Grid rows run against the points: row 1 is point 31 and row 32 is point 0.
    s.table(kPointCount - row, 0) = head;
    return CalcVolFromMat(s, row, head);
}

QString RecalcPointFromPercent(VesselState& s, int row, double percent)
{
    const int p = kPointCount - row;
    LinTable& t = s.table;
    t(p, 1) = percent;
    const double flow = percent / 10000 * t(kTopPoint, 2);
    double v = 0;
    if (!Divide(s.MaxVolume, double(s.UnitFactor), v))
        return kMatFromVolFailedText;
    // Undoes the unit factor and the factor 1000 in MaxVolume: 12500 at factor 1 and 2500
    // hundredths give 12.5 * 0.25 = 3.125 cubic metres.
    v = v / 1000 * percent / 10000;
    const double head = (HeightOfVolume(s, v) - s.geometry.c) * 1000;
    // Both results are checked before either is stored, so a fault leaves the point's old flow and
    // head.
    if (!std::isfinite(flow) || !std::isfinite(head))
        return kMatFromVolFailedText;
    t(p, 2) = flow;
    t(p, 0) = head;
    return {};
}

const std::vector<VolumeUnit>& FlowUnits()
{
    // Factors are units per cubic metre, so 12.5 cubic metres are 12500 L or 0.0125 ML. Cubic
    // metre and KLitre share factor 1, so a unit cannot be recognised by its factor.
    static const std::vector<VolumeUnit> units{
        {QStringLiteral("Cubic Metre (Cm)"), QStringLiteral("Cm"), 1.0f},
        {QStringLiteral("Cubic Feet (Cf)"), QStringLiteral("Cf"), 35.31467f},
        {QStringLiteral("Litre (L)"), QStringLiteral("L"), 1000.0f},
        {QStringLiteral("KLitre (kL)"), QStringLiteral("kL"), 1.0f},
        {QStringLiteral("MLitre (ML)"), QStringLiteral("ML"), 0.001f},
        {QStringLiteral("Gallon (G)"), QStringLiteral("G"), 264.1721f},
    };
    return units;
}

QStringList FlowGridHeadings(const QString& distUnit, const QString& unitText)
{
    return {QStringLiteral(" No."), QStringLiteral("Head (") + distUnit + QStringLiteral(")"),
            QStringLiteral("  Flow%"), QStringLiteral("   Flow (") + unitText + QStringLiteral(")")};
}

QString CommitFlowCell(VesselState& s, int row, int column, double x, double distFactor)
{
    // The universal table's spreading is the vessel window's own.
    if (s.VesselID == kUniversalTable)
        return CommitCell(s, row, column, x, distFactor);
    // distFactor is display units per metre: 10 ft at 3.28084 become 3048 mm. A typed 25 % below
    // becomes 2500 hundredths.
    if (column == 1)
        return RecalcPointFromLevel(s, row, x * 1000 / distFactor);
    if (column == 2)
        return RecalcPointFromPercent(s, row, x * 100);
    return {};  // the flow of a vessel shape is never stored
}

SlotEntryResult EnterFlowSlot(VesselState& s, int index, double newMm, int h1Slot,
                              const RegisterWriter& write, const LevelUnit& unit)
{
    return EnterSlot(s, index, newMm, false, h1Slot, write, unit);
}

std::optional<QString> FsvWriteRefusal(double& fsvTimes10)
{
    // Changes the caller's value as well: 999999.3 becomes 999999 and passes, 999999.7 becomes
    // 1000000 and is refused.
    if (fsvTimes10 > 999999 && fsvTimes10 < 1000000)
        fsvTimes10 = std::nearbyint(fsvTimes10);
    if (!(fsvTimes10 > 999999))
        return std::nullopt;
    return QStringLiteral("Full Scale Value must be <= 99999.9\r\nPlease change the setting and try again\r\n\r\n");
}

}  // namespace vz::tables
