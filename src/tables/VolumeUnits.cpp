/*
 * Carries a change of unit, density or full-scale value (FSV) through a VesselState, and turns a
 * measured distance into percentage, level and volume texts. The link is FSV = density x maximum
 * volume, with the FSV of a percent unit kept apart from it on a scale of 100. Density and
 * MaxVolume are stored x 1000 and the FSV x 10, so the formulas carry factors that undo these
 * scales. After a new FSV, ValuesFromPercent brings points 0 to 30 into line, except in
 * ApplyFsvSteps, which leaves those points alone.
 */
#include "tables/VolumeUnits.h"

#include "core/NumberFormat.h"

#include <cmath>

namespace vz::tables {

const std::vector<VolumeUnit>& VesselUnits()
{
    // The factor of 1 on the mass entries is not used by ApplyUnitChange, which takes
    // MassUnitFactor instead.
    static const std::vector<VolumeUnit> units{
        {QStringLiteral("Cubic Metre (Cm)"), QStringLiteral("Cm"), 1.0f, false, false},
        {QStringLiteral("Cubic Feet (Cf)"), QStringLiteral("Cf"), 35.31467f, false, false},
        {QStringLiteral("Litre (L)"), QStringLiteral("L"), 1000.0f, false, false},
        {QStringLiteral("KLitre (kL)"), QStringLiteral("kL"), 1.0f, false, false},
        {QStringLiteral("MLitre (ML)"), QStringLiteral("ML"), 0.001f, false, false},
        {QStringLiteral("Gallon (G)"), QStringLiteral("G"), 264.1721f, false, false},
        {QStringLiteral("Kilogram (kg)"), QStringLiteral("kg"), 1.0f, true, false},
        {QStringLiteral("Pound (lb)"), QStringLiteral("lb"), 1.0f, true, false},
        {QStringLiteral("Ton (T)"), QStringLiteral("T"), 1.0f, true, false},
        {QStringLiteral("%Volume (%Vol)"), QStringLiteral("%Vol"), 1.0f, false, true},
    };
    return units;
}

float MassUnitFactor(double distFactor)
{
    return distFactor > 1 ? kCubicFeetPerCubicMetre : 1.0f;
}

MeasureLabels ApplyUnitChange(VesselState& s, const std::vector<VolumeUnit>& units, int newIndex,
                              double distFactor, bool rescale, QString& unitText)
{
    // at() throws on an index outside the list, before anything in s has changed.
    const VolumeUnit& unit = units.at(std::size_t(newIndex));
    // Kept before UnitFactor is overwritten below, since the rescaling needs the ratio of new to
    // old.
    const float f0 = s.UnitFactor;
    unitText = unit.unitText;
    MeasureLabels labels;
    if (unit.massUnit) {
        const QString volumeText = distFactor > 1 ? QStringLiteral("Cf") : QStringLiteral("Cm");
        labels.maxVolume = QStringLiteral("Max Volume(") + volumeText + QStringLiteral("): ");
        labels.density = QStringLiteral("Density(") + unit.unitText + QStringLiteral("/") + volumeText
            + QStringLiteral("): ");
        s.UnitFactor = MassUnitFactor(distFactor);
    } else {
        labels.maxVolume = QStringLiteral("Max Volume: ");
        labels.density = QStringLiteral("Density: ");
        s.UnitFactor = unit.factor;
    }
    labels.fsv = QStringLiteral("FSV(") + unit.unitText + QStringLiteral("): ");

    if (rescale) {
        LinTable& t = s.table;
        // UnitIndex still names the old unit here; it must not be set before this test.
        const bool oldPercent = s.UnitIndex >= 0 && std::size_t(s.UnitIndex) < units.size()
            && units[std::size_t(s.UnitIndex)].percentUnit;
        if (!unit.percentUnit) {
            if (oldPercent) {
                // MaxVolume is not converted when a percent unit is chosen, so on leaving one it
                // is recomputed and the FSV derived from it. Density 1000 and MaxVolume 100000
                // give 1 x 100 x 10 = 1000, an FSV of 100.0.
                CalcVolumeTable(s);
                t(kTopPoint, 2) = s.Density / 1000 * s.MaxVolume / 1000 * 10;
            } else if (f0 > 0) {
                // From Cm to L the ratio is 1000: a stored 50 (FSV 5.0) becomes 50000 (FSV
                // 5000.0). MaxVolume grows alike, so the density still fits.
                t(kTopPoint, 2) = t(kTopPoint, 2) * double(s.UnitFactor) / double(f0);
                s.MaxVolume = s.MaxVolume * double(s.UnitFactor) / double(f0);
            }
        } else {
            t(kTopPoint, 2) = 1000;
        }
        ValuesFromPercent(t, t(kTopPoint, 2));
    }
    s.UnitIndex = newIndex;
    return labels;
}

UnitSelection SelectUnitFromRegister(std::optional<int> registerValue, int unitCount)
{
    if (!registerValue)
        return {0, QStringLiteral("Read Volume Unit Failed.")};
    if (*registerValue < 0 || *registerValue >= unitCount)
        return {0, QStringLiteral("Invalid Volume Unit detected.")};
    return {*registerValue, {}};
}

QString ApplyFsvSteps(VesselState& s, bool fsvTypedByUser, bool percentUnit)
{
    LinTable& t = s.table;
    // A typed FSV wins and the density follows it: stored 500 with MaxVolume 100000 gives 500 x
    // 100 / 100000 x 1000 = 500, a density of 0.5.
    if (!fsvTypedByUser) {
        t(kTopPoint, 2) = s.Density / 1000 * s.MaxVolume / 1000 * 10;
    } else if (!percentUnit && s.MaxVolume != 0) {
        // density = FSV / maximum volume; without a volume the density in force stays.
        s.Density = t(kTopPoint, 2) * 100 / s.MaxVolume * 1000;
    }
    if (percentUnit && t(kTopPoint, 2) > 1000) {
        t(kTopPoint, 2) = 1000;
        return kFsvPercentCapText;
    }
    return {};
}

MeasureEntry EnterDensity(VesselState& s, double d, bool percentUnit)
{
    MeasureEntry r;
    LinTable& t = s.table;
    if (s.VesselID == kUniversalTable) {
        // Only the Max Volume box follows (FSV / density); a density of 0 is refused.
        if (d == 0) {
            r.failText = kDivisionByZeroText;
            return r;
        }
        s.Density = d * 1000;
    } else {
        // Computed before anything is stored, so a refused density leaves the state as it was. A d
        // of 0.8 with MaxVolume 100000 gives 800, an FSV of 80.0.
        const double f = d * ColumnScale[2] * s.MaxVolume / 1000;
        if (!std::isfinite(f)) {
            r.failText = QStringLiteral("The number entered is too big");
            return r;
        }
        s.Density = d * 1000;
        if (!percentUnit)
            t(kTopPoint, 2) = f;
    }
    ValuesFromPercent(t, t(kTopPoint, 2));
    r.changed = true;
    return r;
}

MeasureEntry EnterFsv(VesselState& s, double fsv, bool percentUnit)
{
    MeasureEntry r;
    LinTable& t = s.table;
    // Compared in double precision: an FSV of eight digits differs from its neighbours.
    if (fsv * 10 == t(kTopPoint, 2))
        return r;
    const double f = fsv * 10;
    if (s.VesselID != kUniversalTable) {
        if (s.MaxVolume == 0) {
            r.failText = kDivisionByZeroText;
            return r;
        }
        const double d = fsv * 1000 / s.MaxVolume;
        if (!percentUnit)
            s.Density = d * 1000;
    }
    t(kTopPoint, 2) = f;
    r.changed = true;
    // True for the shapes with geometry; the universal (200) and distance (300) tables have none
    // to compute from.
    r.recalculate = s.VesselID < kUniversalTable;
    ValuesFromPercent(t, t(kTopPoint, 2));
    return r;
}

bool FsvWithinWriteLimit(double fsvTimesTen, double limitTimesTen)
{
    double f = fsvTimesTen;
    // Only a value less than one above the limit is rounded, so a small fraction need not cause a
    // refusal; limit + 1 is refused as it stands.
    if (f > limitTimesTen && f < limitTimesTen + 1)
        f = RoundHalfEven(f);
    return !(f > limitTimesTen);
}

QString FsvLimitMessage(double limitTimesTen)
{
    return QStringLiteral("Full Scale Value must be <= ") + FormatGeneral(limitTimesTen / 10)
        + QStringLiteral("\r\nPlease change the setting and try again\r\n\r\n");
}

SpaceCheck CheckSpace(const VesselState& s, double space)
{
    SpaceCheck r;
    // Metres above the low level: LowLevel 5000 and a space of 2 give 3. Adding geometry.c then
    // counts from the vessel's bottom, as VolumeAt expects.
    const double m = (s.LowLevel - space * 1000) / 1000;
    const double y = m + s.geometry.c;
    const double v = VolumeAt(s, y);
    if (s.MaxVolume == 0 || !std::isfinite(v)) {
        r.failText = QStringLiteral("Calculate Vol after Changing Space Failed");
        return r;
    }
    // Hundredths of a percent: with UnitFactor 1, v = 25 and MaxVolume 100000, p is 2500, shown as
    // 25.00. A stored FSV of 800 then gives the volume 2500 / 10000 x 800 / 10 = 20.0.
    const double p = double(s.UnitFactor) * v / s.MaxVolume * ColumnScale[1] * 1000;
    if (!std::isfinite(p)) {
        r.failText = QStringLiteral("Calculate Vol after Changing Space Failed");
        return r;
    }
    r.volPercent = FormatPicture(p / 100, QStringLiteral("0.00"));
    r.material = FormatPicture(m, QStringLiteral("0.000"));
    r.volume = FormatPicture(p / 10000 * s.table(kTopPoint, 2) / 10, QStringLiteral("0.0"));
    return r;
}

}  // namespace vz::tables
