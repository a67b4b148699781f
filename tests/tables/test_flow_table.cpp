// The head-to-flow table: the five shapes with the default levels and with the low level inside
// the bottom section, the point-by-point faults, and the two single-point recalculations as
// each other's inverse.

#include "tables/FlowTable.h"
#include "tables/VesselEntry.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace vz::tables;

namespace {

// Low level 5000 mm, high level 1000 mm; by default h3 = HiLevel and h2 = LowLevel - h3, so
// the low level is the vessel bottom (a = 0) and the high level its top (b = h2).
VesselState Flow(int16_t id, double d4, double d5 = 0, double d6 = 0, double h2 = 4000,
                 double h3 = 1000)
{
    VesselState s;
    s.VesselID = id;
    s.LowLevel = 5000;
    s.HiLevel = 1000;
    s.ParamValue = {5000, 1000, h2, h3, d4, d5, d6};
    s.UnitFactor = 1;
    return s;
}

bool AllFinite(const VesselState& s)
{
    for (int p = 0; p < kPointCount; ++p)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(s.table(p, c)))
                return false;
    return std::isfinite(s.MaxVolume);
}

TEST(FlowTable, StraightShapesWithDefaultLevelsAreLinear)
{
    for (VesselState s : {Flow(kCylinder, 2000), Flow(kRectangle, 2000, 3000)}) {
        SCOPED_TRACE(s.VesselID);
        ASSERT_EQ(CalcFlowTable(s), QString());
        for (int j = 0; j < 30; ++j) {
            EXPECT_NEAR(s.table(j, 0), j * 4000.0 / 30, 1e-9);
            EXPECT_NEAR(s.table(j, 1), j / 30.0 * 10000, 1e-9);
        }
        EXPECT_NEAR(s.table(kHiLevelPoint, 0), 4000, 1e-9);
        EXPECT_NEAR(s.table(kHiLevelPoint, 1), 10000, 1e-9);
        EXPECT_EQ(s.table(kTopPoint, 0), 4000);
        EXPECT_EQ(s.table(kTopPoint, 1), 10000);
        EXPECT_FALSE(s.blLowInBottom);
    }
    VesselState cyl = Flow(kCylinder, 2000);
    cyl.UnitFactor = 1000;
    ASSERT_EQ(CalcFlowTable(cyl), QString());
    EXPECT_NEAR(cyl.MaxVolume, 3.1415 * 1 * 4 * 1000 * 1000, 1e-6);
}

// Bottom shapes: point 29 on the transition while the bottom section reaches above the low
// level, else 30 even steps to the top.
TEST(FlowTable, BottomShapesPlacePoints)
{
    struct Case {
        const char* name;
        VesselState s;
        bool critical;
        double step;  // mm between points 0 to 29
    };
    // h2 6000, h3 1000: a = 2 m, b = 6 m.
    const Case cases[] = {
        {"cone, h1 3 m above a", Flow(kConeBottom, 2000, 3000, 0, 6000), true, 1000.0 / 29},
        {"pyramid, h1 3 m", Flow(kPyramidBottom, 2000, 1000, 3000, 6000), true, 1000.0 / 29},
        {"cut cone, h1 3 m", Flow(kCutConeBottom, 2000, 1000, 3000, 6000), true, 1000.0 / 29},
        {"cone, h1 1 m below a", Flow(kConeBottom, 2000, 1000, 0, 6000), false, 4000.0 / 30},
        {"cut cone, h1 = a", Flow(kCutConeBottom, 2000, 1000, 2000, 6000), false, 4000.0 / 30},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(CalcFlowTable(c.s), QString());
        EXPECT_EQ(c.s.blLowInBottom, c.critical);
        for (int j = 0; j < 29; ++j)
            EXPECT_NEAR(c.s.table(j, 0), j * c.step, 1e-6);
        EXPECT_NEAR(c.s.table(29, 0), 29 * c.step, 1e-6);
        const double vt = VolumeAt(c.s, 6);
        for (int j = 0; j < 30; ++j)
            EXPECT_NEAR(c.s.table(j, 1), VolumeAt(c.s, 2 + c.s.table(j, 0) / 1000) / vt * 10000, 1e-6);
        EXPECT_NEAR(c.s.table(kHiLevelPoint, 0), 4000, 1e-9);
        EXPECT_NEAR(c.s.table(kHiLevelPoint, 1), 10000, 1e-9);
        EXPECT_EQ(c.s.table(kTopPoint, 0), 4000);
        for (int j = 1; j < 31; ++j)
            EXPECT_GT(c.s.table(j, 1), c.s.table(j - 1, 1));
    }
}

TEST(FlowTable, ZeroHeightGivesOnlyTheTopPoint)
{
    VesselState s = Flow(kConeBottom, 2000, 1000, 0, 0);
    s.MaxVolume = 5;
    for (int p = 0; p < kPointCount; ++p)
        s.table(p, 0) = s.table(p, 1) = 7;
    ASSERT_EQ(CalcFlowTable(s), QString());
    for (int p = 0; p < kTopPoint; ++p) {
        EXPECT_EQ(s.table(p, 0), 0);
        EXPECT_EQ(s.table(p, 1), 0);
    }
    EXPECT_EQ(s.table(kTopPoint, 0), 0);
    EXPECT_EQ(s.table(kTopPoint, 1), 10000);
    EXPECT_EQ(s.MaxVolume, 0);
}

// A fault stops the computation where it is: what was written stays, never a NaN.
TEST(FlowTable, FaultsStopWhereTheyAre)
{
    VesselState s = Flow(kCylinder, 0);
    s.MaxVolume = 123;
    for (int p = 0; p < kPointCount; ++p)
        s.table(p, 0) = s.table(p, 1) = s.table(p, 2) = 9;
    EXPECT_EQ(CalcFlowTable(s), kFlowCalcOverflowText);
    for (int j = 0; j < 30; ++j)
        EXPECT_NEAR(s.table(j, 0), j * 4000.0 / 30, 1e-9);
    EXPECT_NEAR(s.table(kHiLevelPoint, 0), 4000, 1e-9);
    for (int p = 0; p < kPointCount; ++p) {
        EXPECT_EQ(s.table(p, 1), 0);
        EXPECT_EQ(s.table(p, 2), 9);  // flows are not the computation's
    }
    EXPECT_EQ(s.table(kTopPoint, 0), 0);
    EXPECT_EQ(s.MaxVolume, 123);
    EXPECT_TRUE(AllFinite(s));

    // A cone without a bottom height below the low level: every volume divides by h1 = 0.
    VesselState cone = Flow(kConeBottom, 2000, 0, 0, 1000, 1000);  // a = -3 m
    EXPECT_EQ(CalcFlowTable(cone), kFlowCalcOverflowText);
    EXPECT_TRUE(AllFinite(cone));

    // A cut cone whose d is not above d2 changes nothing.
    VesselState cut = Flow(kCutConeBottom, 1000, 1000, 1000, 6000);
    cut.table(3, 0) = 17;
    const VesselState before = cut;
    EXPECT_EQ(CalcFlowTable(cut), kCutConeDiameterText);
    EXPECT_EQ(cut.table, before.table);

    // The universal table is not a geometry.
    VesselState u = Flow(kUniversalTable, 0);
    u.table(5, 1) = 42;
    EXPECT_EQ(CalcFlowTable(u), QString());
    EXPECT_EQ(u.table(5, 1), 42);
}

TEST(FlowTable, ValuesFromPercentLeavesTheTopPoint)
{
    VesselState s = Flow(kCylinder, 2000);
    ASSERT_EQ(CalcFlowTable(s), QString());
    s.table(kTopPoint, 2) = 555;
    ValuesFromPercent(s.table, 0);
    for (int p = 0; p < kTopPoint; ++p)
        EXPECT_EQ(s.table(p, 2), 0);
    EXPECT_EQ(s.table(kTopPoint, 2), 555);
    ValuesFromPercent(s.table, 1000);
    EXPECT_NEAR(s.table(15, 2), 500, 1e-9);
}

// A head edit and then the percentage it gave edited back lead to the same head, in every
// shape and on both sides of the bottom section's top (the inverse takes the side from the
// volume, not from where the low level lies).
TEST(FlowTable, SinglePointRecalculationsAreInverse)
{
    const VesselState shapes[] = {
        Flow(kCylinder, 2000, 0, 0, 6000),
        Flow(kRectangle, 2000, 3000, 0, 6000),
        Flow(kConeBottom, 2000, 3000, 0, 6000),
        Flow(kPyramidBottom, 2000, 1000, 3000, 6000),
        Flow(kCutConeBottom, 2000, 1000, 3000, 6000),
        Flow(kConeBottom, 2000, 1000, 0, 6000),
    };
    for (VesselState s : shapes) {
        SCOPED_TRACE(s.VesselID);
        ASSERT_EQ(CalcFlowTable(s), QString());
        s.table(kTopPoint, 2) = 2000;
        for (double head : {100.0, 900.0, 1500.0, 3500.0}) {
            SCOPED_TRACE(head);
            const int row = 20;
            ASSERT_EQ(RecalcPointFromLevel(s, row, head), QString());
            const double pct = s.table(kPointCount - row, 1);
            EXPECT_NEAR(s.table(kPointCount - row, 2), pct / 10000 * 2000, 1e-9);
            s.table(kPointCount - row, 0) = 0;
            ASSERT_EQ(RecalcPointFromPercent(s, row, pct), QString());
            EXPECT_NEAR(s.table(kPointCount - row, 0), head, 1e-6);
        }
    }
}

TEST(FlowTable, SinglePointFaultsKeepThePoint)
{
    VesselState s = Flow(kCylinder, 2000);
    ASSERT_EQ(CalcFlowTable(s), QString());
    s.table(kTopPoint, 2) = 1000;
    const double flow = s.table(10, 2);
    s.UnitFactor = 0;
    EXPECT_EQ(RecalcPointFromPercent(s, 22, 2500), kMatFromVolFailedText);
    EXPECT_EQ(s.table(10, 1), 2500);
    EXPECT_EQ(s.table(10, 2), flow);

    VesselState z = Flow(kCylinder, 0);
    z.MaxVolume = 0;
    EXPECT_EQ(RecalcPointFromPercent(z, 22, 2500), kMatFromVolFailedText);
    EXPECT_TRUE(AllFinite(z));

    // Below the bottom of a cone: no real cube root.
    VesselState cone = Flow(kConeBottom, 2000, 3000, 0, 6000);
    ASSERT_EQ(CalcFlowTable(cone), QString());
    const double head = cone.table(5, 0);
    cone.MaxVolume = -cone.MaxVolume;
    EXPECT_EQ(RecalcPointFromPercent(cone, 27, 5000), kMatFromVolFailedText);
    EXPECT_EQ(cone.table(5, 0), head);
}

}  // namespace

namespace {

// A fresh universal table: LowLevel 5000, HiLevel 1000, FSV 100.0.
VesselState Universal()
{
    VesselState s = Flow(kUniversalTable, 0);
    s.table(kTopPoint, 2) = 1000;
    ResetTableToTop(s);
    return s;
}

TEST(FlowGrid, FreshUniversalTableAndHeadings)
{
    const VesselState s = Universal();
    for (int row = 1; row <= 31; ++row) {
        EXPECT_EQ(CellText(s, row, 1, 1.0), "4.000");
        EXPECT_EQ(CellText(s, row, 2, 1.0), "100.00");
        EXPECT_EQ(CellText(s, row, 3, 1.0), "100.0");
    }
    EXPECT_EQ(CellText(s, 32, 1, 1.0), "0.000");
    EXPECT_EQ(CellText(s, 32, 3, 1.0), "0.0");
    const VolumeCurve c = BuildVolumeCurve(s.table, 1.0, "m");
    // The curve is the graph's diagonal: every end on it, from the bottom left to the top right.
    ASSERT_EQ(c.trace.size(), 32u);
    for (const QLineF& l : c.trace) {
        EXPECT_DOUBLE_EQ(l.x1() + l.y1(), 3800);
        EXPECT_DOUBLE_EQ(l.x2() + l.y2(), 3800);
    }
    EXPECT_EQ(c.trace.front().p1(), QPointF(0, 3800));
    EXPECT_EQ(c.trace.back().p2(), QPointF(3800, 0));
    EXPECT_EQ(c.spanLabel, "4.000 m");
    EXPECT_EQ(FlowGridHeadings("ft", "G"),
              QStringList({" No.", "Head (ft)", "  Flow%", "   Flow (G)"}));
}

TEST(FlowGrid, FlowUnitsInListOrder)
{
    const auto& u = FlowUnits();
    ASSERT_EQ(u.size(), 6u);
    EXPECT_EQ(u[1].listEntry, "Cubic Feet (Cf)");
    EXPECT_EQ(u[4].unitText, "ML");
    EXPECT_FLOAT_EQ(u[5].factor, 264.1721f);
}

// The universal spreading: a Flow% typed for a point whose head is unset carries up to point
// 30; a head typed under two points sharing one Flow% resets them to the top point's.
TEST(FlowGrid, UniversalEditsSpread)
{
    VesselState s = Universal();
    ASSERT_EQ(CommitFlowCell(s, 31, 2, 50, 1.0), QString());
    for (int p = 1; p <= 30; ++p) {
        EXPECT_EQ(s.table(p, 1), 5000);
        EXPECT_EQ(s.table(p, 2), 500);
    }
    ASSERT_EQ(CommitFlowCell(s, 31, 1, 1.0, 1.0), QString());
    EXPECT_EQ(s.table(1, 0), 1000);
    EXPECT_EQ(s.table(1, 1), 5000);
    for (int p = 2; p <= 30; ++p) {
        EXPECT_EQ(s.table(p, 1), 10000);
        EXPECT_EQ(s.table(p, 2), 1000);
    }
    // A flow typed for point 2, its head unset: percent from the FSV, spread upwards.
    ASSERT_EQ(CommitFlowCell(s, 30, 3, 75, 1.0), QString());
    EXPECT_EQ(s.table(2, 1), 7500);
    EXPECT_EQ(s.table(30, 1), 7500);
    EXPECT_EQ(s.table(1, 1), 5000);

    VesselState zero = Universal();
    zero.table(kTopPoint, 2) = 0;
    EXPECT_EQ(CommitFlowCell(zero, 31, 3, 5, 1.0), kUnexpectedCommitText);
}

TEST(FlowGrid, ShapeEditsRecalculateThePoint)
{
    VesselState s = Flow(kConeBottom, 2000, 3000, 0, 6000);
    ASSERT_EQ(CalcFlowTable(s), QString());
    s.table(kTopPoint, 2) = 1000;
    ASSERT_EQ(CommitFlowCell(s, 22, 2, 40, 1.0), QString());  // point 10 to 40 %
    EXPECT_EQ(s.table(10, 1), 4000);
    EXPECT_NEAR(s.table(10, 2), 400, 1e-9);
    const double head = s.table(10, 0);
    ASSERT_EQ(CommitFlowCell(s, 22, 1, head / 1000, 1.0), QString());
    EXPECT_NEAR(s.table(10, 1), 4000, 1e-6);
    const LinTable before = s.table;
    EXPECT_EQ(CommitFlowCell(s, 22, 3, 12, 1.0), QString());
    EXPECT_EQ(s.table, before);
}

TEST(FlowGrid, FsvLimitBeforeWriting)
{
    struct Case {
        double fsv;
        double after;
        bool refused;
    };
    for (Case c : {Case{999999, 999999, false}, Case{999999.4, 999999, false},
                   Case{999999.5, 1000000, true}, Case{1000000, 1000000, true}, Case{1000, 1000, false}}) {
        SCOPED_TRACE(c.fsv);
        double v = c.fsv;
        const auto refusal = FsvWriteRefusal(v);
        EXPECT_EQ(v, c.after);
        EXPECT_EQ(refusal.has_value(), c.refused);
        if (refusal) {
            EXPECT_EQ(*refusal, "Full Scale Value must be <= 99999.9\r\nPlease change the setting and try "
                                "again\r\n\r\n");
        }
    }
}

}  // namespace

namespace {

struct Written {
    std::vector<std::pair<int, int>> writes;
    bool accept = true;
    RegisterWriter writer()
    {
        return [this](int reg, int value) {
            writes.emplace_back(reg, value);
            return accept;
        };
    }
};

TEST(FlowLevels, LevelEntriesWriteAtOnceAndMoveH2H3)
{
    struct Case {
        const char* name;
        int index;
        double mm;
        bool accept;
        QString message;
        std::vector<std::pair<int, int>> writes;
        int32_t low, hi;
        double h2, h3;
    };
    const Case cases[] = {
        {"low 16.404 ft", 0, 16.404 * 1000 / 3.28084, true, "", {{12, 5000}}, 5000, 1000,
         16.404 * 1000 / 3.28084 - 1000, 1000},  // h2 from the unrounded entry
        {"low 6 m", 0, 6000, true, "", {{12, 6000}}, 6000, 1000, 5000, 1000},
        {"low = hi", 0, 1000.2, true, "LowLevel must be > HiLevel", {}, 5000, 1000, 4000, 1000},
        {"hi 2 m", 1, 2000, true, "", {{13, 2000}}, 5000, 2000, 3000, 2000},
        {"hi refused", 1, 2000, false, "Write HiLevel Failed", {{13, 2000}}, 5000, 1000, 4000, 1000},
        {"low above register", 0, 65535.6, true, "LowLevel must be <= 65.535 m", {}, 5000, 1000, 4000, 1000},
        {"low at register top", 0, 65535, true, "", {{12, 65535}}, 65535, 1000, 64535, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VesselState s = Universal();
        Written w;
        w.accept = c.accept;
        const SlotEntryResult r = EnterFlowSlot(s, c.index, c.mm, -1, w.writer());
        EXPECT_EQ(r.ok, c.message.isEmpty());
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(w.writes, c.writes);
        EXPECT_EQ(s.LowLevel, c.low);
        EXPECT_EQ(s.HiLevel, c.hi);
        EXPECT_NEAR(s.ParamValue[2], c.h2, 1e-6);
        EXPECT_NEAR(s.ParamValue[3], c.h3, 1e-6);
    }
}

// The universal table after a new LowLevel: the points not filled yet follow the top.
TEST(FlowLevels, UniversalTopFollowsTheLevels)
{
    VesselState s = Universal();
    s.table(1, 0) = 1000;
    s.table(2, 0) = 2000;
    Written w;
    ASSERT_TRUE(EnterFlowSlot(s, 0, 6000, -1, w.writer()).ok);
    MoveUniversalTop(s);
    EXPECT_EQ(s.table(0, 0), 0);
    EXPECT_EQ(s.table(1, 0), 1000);
    EXPECT_EQ(s.table(2, 0), 2000);
    for (int p = 3; p <= 31; ++p)
        EXPECT_EQ(s.table(p, 0), 5000);
}

// A cone bottom whose h1 is not below the new h2 is cut to a tenth of it.
TEST(FlowLevels, BottomHeightFollowsH2)
{
    VesselState s = Flow(kConeBottom, 2000, 3500, 0, 4000);
    Written w;
    ASSERT_TRUE(EnterFlowSlot(s, 1, 2000, 5, w.writer()).ok);
    EXPECT_NEAR(s.ParamValue[2], 3000, 1e-9);
    EXPECT_NEAR(s.ParamValue[5], 300, 1e-9);

    VesselState cut = Flow(kCutConeBottom, 2000, 1000, 1000, 6000);
    EXPECT_EQ(EnterFlowSlot(cut, 5, 2000, 6, w.writer()).message, kCutConeDiameterText);
    EXPECT_EQ(EnterFlowSlot(cut, 4, 1000, 6, w.writer()).message, kCutConeDiameterText);
    EXPECT_EQ(cut.ParamValue[4], 2000);
    EXPECT_EQ(cut.ParamValue[5], 1000);
}

}  // namespace
