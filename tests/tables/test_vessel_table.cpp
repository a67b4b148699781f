// The volume table: the five shapes in both placements against closed-form volumes, the
// inverse computations, faults, the start tables, units and the full-scale value.

#include "core/NumberFormat.h"
#include "tables/VesselEntry.h"
#include "tables/VesselTable.h"
#include "tables/VolumeUnits.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vz::tables;

namespace {

// Compares the table from CalcVolumeTable with separately written volume formulas, then feeds the
// result to the inverse, unit and full-scale functions. Vessel supplies the common geometry and
// Law the expected volume. Points run from 0 at the low level to 31 at the top, with the level in
// mm, the percentage times 100 and the value times ten in columns 0 to 2; grid rows count the
// other way, row = 32 - point. Tests of the later steps usually call CalcVolumeTable first, as it
// sets the levels and MaxVolume they use. This short pi must match the calculation's, or the tight
// tolerances fail.
constexpr double pi = 3.1415;

// Low level 5000 mm, high level 1000 mm, h3 1000 mm, h2 6000 mm: the low level is 2 m above the
// bottom (c = 2), the high level 6 m (e = 6, the top).
VesselState Vessel(int16_t id, double d4, double d5 = 0, double d6 = 0, double h2 = 6000)
{
    VesselState s;
    s.VesselID = id;
    s.LowLevel = 5000;
    s.HiLevel = 1000;
    // Slots 0 to 3 hold the low level, high level, h2 and h3; slots 4 to 6 hold the dimensions,
    // whose meaning depends on the shape.
    s.ParamValue = {5000, 1000, h2, 1000, d4, d5, d6};
    s.UnitFactor = 1;
    return s;
}

// The volume laws written out on their own, in cubic metres, y metres above the bottom.
double Law(const VesselState& s, double y)
{
    const auto& v = s.ParamValue;
    // The cone bottom has a single diameter, so its h1 sits in slot 5; the pyramid and cut cone
    // need slot 5 for a second dimension and keep h1 in slot 6.
    const double h1 = (s.VesselID == kConeBottom ? v[5] : v[6]) / 1000;
    switch (s.VesselID) {
    case kCylinder: return pi * std::pow(v[4] / 2000, 2) * y;
    case kRectangle: return v[4] / 1000 * v[5] / 1000 * y;
    case kConeBottom:
    case kPyramidBottom: {
        const double a = s.VesselID == kConeBottom ? pi * std::pow(v[4] / 2000, 2) : v[4] / 1000 * v[5] / 1000;
        // Above h1 the volume is a full prism plus a third of the bottom section's box. Below it
        // the cross-section shrinks with (y / h1) squared, which gives y cubed; at y = h1 both
        // branches give a * h1 / 3.
        return y >= h1 ? a * (y - h1) + a * h1 / 3 : a * y * y * y / (3 * h1 * h1);
    }
    default: {  // cut cone: a cone of height h1 + t less its tip of height t
        const double r = v[4] / 2000, r2 = v[5] / 2000;
        // Similar triangles give the height of the missing tip, so r must exceed r2. With d =
        // 2000, d2 = 500 and h1 = 1500 the tip is 1.5 * 0.25 / 0.75 = 0.5 m high.
        const double t = h1 * r2 / (r - r2);
        const double tip = pi * r2 * r2 * t / 3;
        const double a = pi * r * r;
        return y >= h1 ? a * (y - h1) + a * (h1 + t) / 3 - tip
                       : a * std::pow(y + t, 3) / (3 * std::pow(h1 + t, 2)) - tip;
    }
    }
}

struct ShapeCase {
    const char* name;
    VesselState s;
    // True when h1 is above the low level's 2 m; with h1 exactly at 2 m it is false.
    bool lowInBottom;
    double step;  // mm between points 0 to 29
};

class ShapeTable : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(ShapeTable, EveryPointLiesOnTheVolumeLineAndIsPlacedByItsRule)
{
    // The parameter is shared and constant, so the calculation works on a copy.
    VesselState s = GetParam().s;
    ASSERT_EQ(CalcVolumeTable(s), QString());
    const LinTable& t = s.table;
    const double vtot = Law(s, 6.0);
    EXPECT_EQ(s.blLowInBottom, GetParam().lowInBottom);
    EXPECT_NEAR(s.MaxVolume, vtot * 1000, 1e-9);
    for (int i = 0; i < 30; ++i) {
        SCOPED_TRACE(i);
        // With the low level inside the bottom section the even spacing is checked up to point 28;
        // point 29 must still lie on the volume line.
        if (i < 29 || !GetParam().lowInBottom) {
            EXPECT_NEAR(t(i, 0), i * GetParam().step, 1e-9);
        }
        // Levels count from the low level, so 2 m is added to get the height above the bottom. For
        // the cylinder, point 0 is 2 / 6 of the volume, or 3333.33 in hundredths of a percent.
        EXPECT_NEAR(t(i, 1), Law(s, 2.0 + t(i, 0) / 1000) / vtot * 10000, 1e-7);
    }
    // Points 30 and 31 both stand at the top: 5000 - 1000 = 4000 mm above the low level.
    EXPECT_NEAR(t(30, 0), 4000, 1e-9);
    EXPECT_NEAR(t(30, 1), 10000, 1e-7);
    EXPECT_EQ(t(31, 0), 4000);
    EXPECT_EQ(t(31, 1), 10000);
}

// The bottom section ends at h1: 1 m below the low level, exactly at it, or 1 m above it.
INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeTable,
    ::testing::Values(
        ShapeCase{"cylinder", Vessel(kCylinder, 2000), false, 4000.0 / 30},
        ShapeCase{"rectangle", Vessel(kRectangle, 2000, 3000), false, 4000.0 / 30},
        ShapeCase{"coneBelowLow", Vessel(kConeBottom, 2000, 1000), false, 4000.0 / 30},
        ShapeCase{"coneAtLow", Vessel(kConeBottom, 2000, 2000), false, 4000.0 / 30},
        ShapeCase{"coneAboveLow", Vessel(kConeBottom, 2000, 3000), true, 1000.0 / 29},
        ShapeCase{"pyramidBelowLow", Vessel(kPyramidBottom, 2000, 3000, 1000), false, 4000.0 / 30},
        ShapeCase{"pyramidAboveLow", Vessel(kPyramidBottom, 2000, 3000, 3500), true, 1500.0 / 29},
        ShapeCase{"cutConeBelowLow", Vessel(kCutConeBottom, 2000, 500, 1500), false, 4000.0 / 30},
        ShapeCase{"cutConeAboveLow", Vessel(kCutConeBottom, 2000, 500, 2500), true, 500.0 / 29}),
    [](const auto& tp) { return std::string(tp.param.name); });

TEST_P(ShapeTable, InverseComputationsGiveThePointBack)
{
    VesselState s = GetParam().s;
    ASSERT_EQ(CalcVolumeTable(s), QString());
    // %Volume and density 0: the volume below the low level comes from the geometry.
    s.table(31, 2) = 1000;
    s.Density = 0;
    ValuesFromPercent(s.table, 1000);
    const VesselState computed = s;
    // These rows are points 27, 20 and 12. Where the low level is in the bottom section they fall
    // below h1, otherwise above it, so both branches of the volume law are inverted.
    for (const int row : {5, 12, 20}) {
        SCOPED_TRACE(row);
        const int p = 32 - row;
        ASSERT_EQ(CalcMatFromVolPct(s, row), QString());
        EXPECT_NEAR(s.table(p, 0), computed.table(p, 0), 1e-6);
        EXPECT_NEAR(s.table(p, 2), computed.table(p, 2), 1e-9);
        // Zeroing the percentage means the value checked next must be computed from the level.
        s.table(p, 1) = 0;
        ASSERT_EQ(CalcVolFromMat(s, row, s.table(p, 0)), QString());
        EXPECT_NEAR(s.table(p, 1), computed.table(p, 1), 1e-6);
    }
}

TEST(VesselTable, CylinderOfTheSetUpExample)
{
    VesselState s = Vessel(kCylinder, 2000);
    ASSERT_EQ(CalcVolumeTable(s), QString());
    EXPECT_EQ(ApplyFsvSteps(s, false, false), QString());
    // Point 0 gets 3333.33 / 10000 * 188.49 = 62.83, shown as 6.3 because values are held times
    // ten.
    ValuesFromPercent(s.table, s.table(31, 2));
    EXPECT_EQ(vz::FormatPicture(s.MaxVolume / 1000, "0.000"), "18.849");
    EXPECT_EQ(vz::FormatPicture(s.table(31, 2) / 10, "0.0"), "18.8");
    EXPECT_NEAR(s.table(0, 1), 3333.333, 1e-3);
    EXPECT_EQ(CellText(s, 32, 1, 1.0), "0.000");
    EXPECT_EQ(CellText(s, 32, 2, 1.0), "33.33");
    EXPECT_EQ(CellText(s, 32, 3, 1.0), "6.3");
    // Row 1 is point 31, which repeats the top already shown by point 30 in row 2.
    EXPECT_TRUE(RowOneHidden(s));
}

TEST(VesselTable, NoHeightLeavesOnlyTheTopAtFullScale)
{
    VesselState s = Vessel(kCylinder, 2000, 0, 0, 0);
    // Leftovers are planted so that the test notices if the calculation fails to clear them.
    s.MaxVolume = 5;
    s.table(7, 0) = 3;
    ASSERT_EQ(CalcVolumeTable(s), QString());
    LinTable expected;
    expected(31, 1) = 10000;
    EXPECT_EQ(s.table, expected);
    EXPECT_EQ(s.MaxVolume, 0);
}

TEST(VesselTable, CutConeWithoutNarrowingComputesNothing)
{
    // Equal diameters would make r - r2 zero in the tip height, so the shape is refused before the
    // table or MaxVolume is touched.
    VesselState s = Vessel(kCutConeBottom, 1000, 1000, 500);
    s.table(7, 0) = 3;
    s.MaxVolume = 5;
    const VesselState before = s;
    EXPECT_EQ(CalcVolumeTable(s), "d must be > d2");
    EXPECT_EQ(s.table, before.table);
    EXPECT_EQ(s.MaxVolume, 5);
}

TEST(VesselTable, ArithmeticFaultClearsLevelsKeepsMaxVolumeAndStoresNoInfinity)
{
    // Squaring a radius of 5e196 m exceeds the range of a double, so the area becomes infinite.
    VesselState s = Vessel(kCylinder, 1e200);
    s.MaxVolume = 5;
    s.table(7, 0) = 3;
    s.table(7, 2) = 9;
    EXPECT_EQ(CalcVolumeTable(s), "Volume Calculation Overflow");
    EXPECT_EQ(s.table(7, 0), 0);
    EXPECT_EQ(s.table(7, 2), 9);
    EXPECT_EQ(s.MaxVolume, 5);
    // The second argument replaces the fault text, which lets a flow calculation report under its
    // own name.
    EXPECT_EQ(CalcVolumeTable(s, "Flow Calculation Overflow"), "Flow Calculation Overflow");
}

TEST(VesselTable, TablesWithoutGeometryAreLeftAsTheyAre)
{
    for (const int16_t id : {kUniversalTable, kDistanceTable}) {
        VesselState s = Vessel(id, 2000);
        s.table(7, 0) = 3;
        const LinTable before = s.table;
        EXPECT_EQ(CalcVolumeTable(s), QString());
        EXPECT_EQ(s.table, before);
    }
}

TEST(VesselTable, InverseFaultsSayWhichComputationFailed)
{
    // A zero diameter still gives a table without a fault, but no level can be derived from a
    // percentage when the area is zero. The old level must survive the failure.
    VesselState s = Vessel(kCylinder, 0);
    ASSERT_EQ(CalcVolumeTable(s), QString());
    s.table(10, 1) = 5000;
    const double level = s.table(10, 0);
    EXPECT_EQ(CalcMatFromVolPct(s, 22), "Calculate Mat after Changing Vol% Failed");
    EXPECT_EQ(s.table(10, 0), level);
    s.UnitFactor = 0;
    EXPECT_EQ(CalcMatFromVolPct(s, 22), "Calculate Mat after Changing Vol% Failed");
}

TEST(VesselTable, FullPercentageOfACylinderIsTheTop)
{
    VesselState s = Vessel(kCylinder, 2000);
    ASSERT_EQ(CalcVolumeTable(s), QString());
    // Point 10 is grid row 22. Its full percentage means 6 m above the bottom, or 4000 mm above
    // the low level.
    s.table(10, 1) = 10000;
    ASSERT_EQ(CalcMatFromVolPct(s, 22), QString());
    EXPECT_NEAR(s.table(10, 0), 4000, 1e-9);
}

TEST(VesselTable, StartTables)
{
    VesselState s = Vessel(kUniversalTable, 0);
    s.table(31, 2) = 1000;
    ResetTableToTop(s);
    EXPECT_EQ(s.table(0, 0), 0);
    EXPECT_EQ(s.table(0, 2), 0);
    for (const int p : {1, 30, 31}) {
        EXPECT_EQ(s.table(p, 0), 4000);
        EXPECT_EQ(s.table(p, 1), 10000);
        EXPECT_EQ(s.table(p, 2), 1000);
    }
    s.table(5, 1) = 2500;
    // Point 5 becomes 2500 / 10000 * 2000 = 500, while point 31 keeps its own 1000: the top value
    // is not overwritten by the one passed in.
    ValuesFromPercent(s.table, 2000);
    EXPECT_EQ(s.table(5, 2), 500);
    EXPECT_EQ(s.table(31, 2), 1000);

    // In a distance table the first two columns hold distances, starting at HiLevel in point 0 and
    // reaching LowLevel in point 31, and the value column is cleared.
    ResetDistanceTable(s);
    EXPECT_EQ(s.table(0, 0), 1000);
    EXPECT_EQ(s.table(0, 1), 1000);
    EXPECT_EQ(s.table(31, 1), 5000);
    EXPECT_EQ(s.table(12, 2), 0);
}

// ---- Units and full-scale value -----------------------------------------------------------

VesselState InLitres()
{
    // Full scale 2000.0 and maximum volume 2000.000 litres are set by hand and do not follow from
    // the cylinder's dimensions.
    VesselState s = Vessel(kCylinder, 2000);
    s.UnitFactor = 1000;
    s.UnitIndex = 2;
    s.MaxVolume = 2000000;
    s.table(31, 2) = 20000;
    s.table(10, 1) = 2500;
    return s;
}

TEST(VolumeUnits, LitreToCubicMetreDividesByAThousandAndKeepsPercentages)
{
    VesselState s = InLitres();
    QString unitText;
    const MeasureLabels l = ApplyUnitChange(s, VesselUnits(), 0, 1.0, true, unitText);
    EXPECT_EQ(unitText, "Cm");
    EXPECT_EQ(vz::FormatPicture(s.table(31, 2) / 10, "0.0"), "2.0");
    EXPECT_EQ(vz::FormatPicture(s.MaxVolume / 1000, "0.000"), "2.000");
    EXPECT_EQ(s.table(10, 1), 2500);
    // The value is rebuilt from the percentage and the new full scale: 2500 / 10000 * 20 = 5.
    EXPECT_EQ(s.table(10, 2), 5);
    EXPECT_EQ(l.maxVolume, "Max Volume: ");
    EXPECT_EQ(l.density, "Density: ");
    EXPECT_EQ(l.fsv, "FSV(Cm): ");
    EXPECT_EQ(s.UnitIndex, 0);
}

TEST(VolumeUnits, MassUnitsTakeTheirFactorFromTheDistanceUnit)
{
    VesselState s = InLitres();
    QString unitText;
    MeasureLabels l = ApplyUnitChange(s, VesselUnits(), 6, 1.0, true, unitText);
    EXPECT_EQ(l.maxVolume, "Max Volume(Cm): ");
    EXPECT_EQ(l.density, "Density(kg/Cm): ");
    EXPECT_EQ(l.fsv, "FSV(kg): ");
    EXPECT_EQ(s.table(31, 2), 20);
    // The last distance factor is feet per metre; its cube, 35.31467, is the number of cubic feet
    // in a cubic metre. The comparison below is exact, so the f suffix on the constant matters.
    l = ApplyUnitChange(s, VesselUnits(), 7, 3.28084, true, unitText);
    EXPECT_EQ(l.density, "Density(lb/Cf): ");
    EXPECT_EQ(s.UnitFactor, 35.31467f);
}

TEST(VolumeUnits, PercentVolumeSetsHundredAndBackComputesDensityTimesVolume)
{
    VesselState s = Vessel(kCylinder, 2000);
    s.UnitIndex = 0;
    ASSERT_EQ(CalcVolumeTable(s), QString());
    QString unitText;
    ApplyUnitChange(s, VesselUnits(), 9, 1.0, true, unitText);
    EXPECT_EQ(s.table(31, 2), 1000);
    s.Density = 2000;
    // Percent volume has replaced the old full scale with 100.0, so the way back starts from the
    // geometry: density 2.000 * 18.849 * 10 = 376.98.
    ApplyUnitChange(s, VesselUnits(), 0, 1.0, true, unitText);
    EXPECT_NEAR(s.table(31, 2), 2 * 18.849 * 10, 1e-9);
}

TEST(VolumeUnits, AfterAClickOnTheMainWindowOnlyTheLabelsChange)
{
    VesselState s = InLitres();
    QString unitText;
    // With false for the fifth argument the numbers stay in litres, though the labels and
    // UnitIndex move to the new unit.
    const MeasureLabels l = ApplyUnitChange(s, VesselUnits(), 0, 1.0, false, unitText);
    EXPECT_EQ(l.fsv, "FSV(Cm): ");
    EXPECT_EQ(s.table(31, 2), 20000);
    EXPECT_EQ(s.MaxVolume, 2000000);
    EXPECT_EQ(s.UnitIndex, 0);
}

TEST(VolumeUnits, UnitRegisterAtOpening)
{
    struct Case { std::optional<int> reg; int index; const char* status; };
    // With ten units the valid indexes are 0 to 9. A register out of range and a failed read both
    // fall back to index 0, told apart by the status text.
    for (const Case& c : {Case{0, 0, ""}, Case{9, 9, ""}, Case{10, 0, "Invalid Volume Unit detected."},
                          Case{std::nullopt, 0, "Read Volume Unit Failed."}}) {
        const UnitSelection u = SelectUnitFromRegister(c.reg, 10);
        EXPECT_EQ(u.index, c.index);
        EXPECT_EQ(u.status, c.status);
    }
}

TEST(FullScale, StepsOfTheCalculation)
{
    VesselState s = Vessel(kCylinder, 2000);
    ASSERT_EQ(CalcVolumeTable(s), QString());
    EXPECT_EQ(ApplyFsvSteps(s, false, true), QString());  // 18.8: below 100
    s.Density = 10000;  // 188.5
    // The refusal also resets the full scale to 1000, which is 100.0 %.
    EXPECT_EQ(ApplyFsvSteps(s, false, true), "FSV must be <= 100% when %Vol is selected.");
    EXPECT_EQ(s.table(31, 2), 1000);
    s.Density = 1000;
    s.table(31, 2) = 376.98;  // typed 37.698: twice the volume
    // The second flag keeps the typed full scale and derives the density from it: 376.98 / 188.49
    // * 1000 = 2000.
    EXPECT_EQ(ApplyFsvSteps(s, true, false), QString());
    EXPECT_NEAR(s.Density, 2000, 1e-9);
}

TEST(FullScale, EntriesOfDensityAndFsv)
{
    VesselState s = Vessel(kCylinder, 2000);
    ASSERT_EQ(CalcVolumeTable(s), QString());
    ApplyFsvSteps(s, false, false);
    // Entries are in display units, not times ten; repeating the value in force counts as no
    // change.
    EXPECT_FALSE(EnterFsv(s, 18.849, false).changed);
    const MeasureEntry f = EnterFsv(s, 37.698, false);
    EXPECT_TRUE(f.changed && f.recalculate);
    EXPECT_NEAR(s.Density, 2000, 1e-9);
    EXPECT_TRUE(EnterDensity(s, 0.5, false).changed);
    // Density moves the full scale the other way: 0.5 * 18.849 * 10 = 94.245.
    EXPECT_NEAR(s.table(31, 2), 94.245, 1e-9);
    // Without a volume no density can be derived from a full scale, and the fault comes back as
    // text.
    s.MaxVolume = 0;
    EXPECT_EQ(EnterFsv(s, 3, false).failText, "Division by zero");
    s.VesselID = kUniversalTable;
    EXPECT_EQ(EnterDensity(s, 0, false).failText, "Division by zero");
}

TEST(FullScale, WriteLimit)
{
    EXPECT_TRUE(FsvWithinWriteLimit(99999999));
    // The limit applies to the rounded number of tenths: 99999999.4 rounds down to the limit,
    // while 99999999.6 rounds up past it.
    EXPECT_TRUE(FsvWithinWriteLimit(99999999.4));
    EXPECT_FALSE(FsvWithinWriteLimit(99999999.6));
    EXPECT_FALSE(FsvWithinWriteLimit(100000001));
    EXPECT_EQ(FsvLimitMessage(),
              "Full Scale Value must be <= 9999999.9\r\nPlease change the setting and try again\r\n\r\n");
}

TEST(FullScale, EngineeringCheckAtTheLowLevelGivesNoMaterial)
{
    VesselState s = Vessel(kCylinder, 2000);
    ASSERT_EQ(CalcVolumeTable(s), QString());
    ApplyFsvSteps(s, false, false);
    // A space of 5.0 m is exactly the low level, so the material height is zero, yet the 2 m of
    // vessel below it still count as 33.33 % and 6.3.
    const SpaceCheck c = CheckSpace(s, 5.0);
    EXPECT_EQ(c.material, "0.000");
    EXPECT_EQ(c.volPercent, "33.33");
    EXPECT_EQ(c.volume, "6.3");
    s.MaxVolume = 0;
    EXPECT_EQ(CheckSpace(s, 5.0).failText, "Calculate Vol after Changing Space Failed");
}

}  // namespace
