// The flow table window's rules without its widgets: which grid cells may be edited, the
// neighbour bounds, the stores with their fill-ups, the evenly spaced points, the flow maximum's
// words and limits, the unit lists, and the Info database's flow shape table.

#include "core/ConnectionString.h"
#include "db/DatabaseFiles.h"
#include "db/SqlScript.h"
#include "db/VesselTablesUpgrade.h"
#include "flowmeter/FlowShapePictures.h"
#include "flowmeter/StrevixTable.h"
#include "platform/system/Database.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace vz;

namespace {

// Checks the flow table's free functions on a plain StrevixTableState, with no window and no unit;
// the last test works on a database file instead. Most table tests start from the state built here
// and pass it through the cell store, the even spacing or the shape formulas, which change it in
// place and report failure as a returned text, empty on success. Grid rows run opposite to table
// points: row r is point 32 - r, so row 1 is the full point 31 and row 32 the zero point 0. A
// point holds its head in mm, its percentage in hundredths and its flow in 0.0001 m3.
StrevixTableState Universal(int32_t low = 2000, int32_t high = 400, double flowMax = 5000)
{
    StrevixTableState s;
    s.lLowLevel = low;
    s.lHiLevel = high;
    // Point 31 carries the flow maximum that percentages refer to: 5000 is 0.5 m3/s, or 500 L/s
    // with the volume factor of 1000 below.
    s.FlowTable(31, 2) = flowMax;
    InitUniversalFlowTable(s);
    s.sVolUnit = QStringLiteral("L");
    s.sngVolFactor = 1000;
    s.sFlowFormat = QStringLiteral("0.0");
    return s;
}

}  // namespace

TEST(StrevixTable, CellPermissionsByShape)
{
    // An empty status with allowed false is a silent refusal, as for the heading row 0 and the
    // number column 0; the other refusals say why.
    struct Case {
        int row, column;
        int16_t shape;
        bool allowed;
        const char* status;
    };
    const Case cases[] = {
        {0, 1, kStrevixUniversal, false, ""},
        {5, 0, kElemVNotch, false, ""},
        {1, 1, kStrevixUniversal, false, "This value must be = LowLevel - HiLevel."},
        {1, 2, kStrevixUniversal, false, "This value must be = 100%."},
        {1, 3, kStrevixUniversal, false, "This value must be = FSV."},
        {32, 1, kStrevixUniversal, false, "This value must be = 0."},
        {32, 2, kStrevixUniversal, true, ""},
        {32, 3, kStrevixUniversal, true, ""},
        {2, 1, kStrevixUniversal, true, ""},
        {1, 1, kElemFlume, false, "Critical Point is Locked"},
        {32, 1, kElemPowerLaw, false, "Critical Point is Locked"},
        {10, 3, kElemRectWeir, false, "This value cannot be changed."},
        {10, 1, kElemRectWeir, true, ""},
    };
    for (const Case& c : cases) {
        const CellPermission p = allowInput2FMTbl(c.row, c.column, c.shape);
        EXPECT_EQ(p.allowed, c.allowed) << c.row << "," << c.column << " shape " << c.shape;
        EXPECT_EQ(p.status, QString::fromLatin1(c.status)) << c.row << "," << c.column;
    }
}

TEST(StrevixTable, NeighbourBoundsAreInclusiveForTheUniversalTableAndStrictForAShape)
{
    // `above` and `below` are the values in the neighbouring grid rows. Heads fall going down the
    // grid, so `above` is the upper bound and `below` the lower one.
    struct Case {
        int16_t shape;
        int row, column;
        float v, above, below;
        const char* message;
    };
    const Case cases[] = {
        {kStrevixUniversal, 10, 1, 1.0f, 1.0f, 0.5f, ""},
        {kStrevixUniversal, 10, 1, 1.1f, 1.0f, 0.5f, "Value must be >= 0.5 and <= 1"},
        {kStrevixUniversal, 32, 2, 250.0f, 10.0f, 0.0f, ""},  // the zero point's Flow%: no upper bound
        {kStrevixUniversal, 32, 3, 0.0f, 10.0f, 0.0f, ""},
        {kElemVNotch, 10, 1, 1.0f, 1.0f, 0.5f, "Value must be > 0.5 and < 1"},
        {kElemVNotch, 10, 1, 0.75f, 1.0f, 0.5f, ""},
        {kElemVNotch, 31, 1, 0.0f, 0.2f, 0.0f, "Value must be > 0 and < 0.2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckStrevixCell(c.shape, c.row, c.column, c.v, c.above, c.below), QString::fromLatin1(c.message))
            << c.row << " " << c.v;
}

TEST(StrevixTable, UniversalStoresFillTheUntouchedPointsAndAZeroFlowMaximumIsRefused)
{
    // The span is 2000 - 400 = 1600 mm. The steps below build on one another, so their order
    // matters.
    StrevixTableState s = Universal();
    const std::array<double, 8> X{};
    // Flow% 50 on grid row 20 (point 12), which still shares the top block's head: points 12 to
    // 30 take it.
    ASSERT_EQ(CommitStrevixCell(s, 20, 2, 50, 1, X), QString());
    for (int p = 12; p <= 30; ++p) {
        EXPECT_EQ(s.FlowTable(p, 1), 5000) << p;
        EXPECT_EQ(s.FlowTable(p, 2), 2500) << p;
    }
    // Point 11 lies below the edited one and keeps its 100%: the fill goes only upwards.
    EXPECT_EQ(s.FlowTable(11, 1), 10000);
    // A head on row 20 moves only that point; the points above take the top point's values
    // back because two of them share a percentage.
    ASSERT_EQ(CommitStrevixCell(s, 20, 1, 0.8, 1, X), QString());
    // The entry is in metres and the table in mm, so 0.8 becomes 800.
    EXPECT_EQ(s.FlowTable(12, 0), 800);
    EXPECT_EQ(s.FlowTable(13, 1), 10000);
    EXPECT_EQ(s.FlowTable(30, 2), 5000);
    // Row 2 (point 30) stores without filling anything.
    ASSERT_EQ(CommitStrevixCell(s, 2, 1, 1.5, 1, X), QString());
    EXPECT_EQ(s.FlowTable(30, 0), 1500);
    // A flow entry in litres per second.
    ASSERT_EQ(CommitStrevixCell(s, 3, 3, 250, 1, X), QString());
    // 250 L/s divided by 1000 is 0.25 m3/s, stored as 2500; against the maximum of 5000 that is
    // 50%, stored as 5000.
    EXPECT_EQ(s.FlowTable(29, 2), 2500);
    EXPECT_EQ(s.FlowTable(29, 1), 5000);

    // With a maximum of 0 the flow entry has no percentage. The store must report this and leave
    // no infinity or NaN in any cell.
    StrevixTableState zero = Universal(2000, 400, 0);
    EXPECT_EQ(CommitStrevixCell(zero, 10, 3, 1, 1, X), kStrevixUnexpectedText);
    for (int p = 0; p < 32; ++p)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(std::isfinite(zero.FlowTable(p, c)));
}

TEST(StrevixTable, ShapeHeadEntriesComputeTheirFlowAndFailuresLeaveNoNaN)
{
    StrevixTableState s = Universal();
    s.iFlowId = kElemPowerLaw;
    s.blAbsolute = false;
    // In m3/s, the same maximum as the 5000 in point 31.
    s.dFlowMax = 0.5;
    ASSERT_EQ(RecomputeFlowTablePoints(s), QString());
    // The first two values are the low and high levels in metres, so their difference is the 1.6 m
    // span; the shape's own parameters start at index 2.
    std::array<double, 8> X{2.0, 0.4, 2.0, 1.0};  // n = 2, K = 1
    // Scaled power law: 0.5 x (0.8 / 1.6)^2 = 0.125 m3/s at 0.8 m.
    ASSERT_EQ(CommitStrevixCell(s, 10, 1, 0.8, 1, X), QString());
    // 0.125 m3/s is stored as 1250, a quarter of 5000, hence 2500 for 25%.
    EXPECT_NEAR(s.FlowTable(22, 2), 1250, 1e-9);
    EXPECT_NEAR(s.FlowTable(22, 1), 2500, 1e-9);
    // A span of 0 in scaled mode: the power law has no result, which is reported.
    X[0] = X[1];
    EXPECT_EQ(CommitStrevixCell(s, 10, 1, 0.8, 1, X), kStrevixUnexpectedText);
    // The third argument is the span: 0 here, to match the two equal levels, and 1.6 for the weir
    // below, which is 2.0 - 0.4.
    EXPECT_EQ(ApplyShapeFlows(s, X, 0), QStringLiteral("Invalid procedure call or argument"));
    for (int p = 0; p < 32; ++p)
        for (int c = 0; c < 3; ++c)
            EXPECT_TRUE(std::isfinite(s.FlowTable(p, c))) << p << "," << c;
    // The weir formulas fail with -1, which enters the table as it is.
    s.iFlowId = kElemRectWeir;
    X = {2.0, 0.4, 0.5, 0.0, 0.3};  // approach width 0
    s.blAbsolute = true;
    EXPECT_EQ(ApplyShapeFlows(s, X, 1.6), QString());
    EXPECT_EQ(s.dFlowMax, -1);
}

TEST(StrevixTable, EvenPointsFlowMaximumWordsAndItsLimits)
{
    // The numbers are chosen for easy reading: 131 - 100 is a span of 31 mm over 31 steps, so each
    // point's head equals its index, and point 30 gets 3100 x 30 / 31 = 3000.
    StrevixTableState s = Universal(131, 100, 3100);
    ASSERT_EQ(RecomputeFlowTablePoints(s), QString());
    for (int i = 0; i <= 31; ++i)
        EXPECT_DOUBLE_EQ(s.FlowTable(i, 0), i) << i;
    EXPECT_DOUBLE_EQ(s.FlowTable(31, 1), 10000);
    EXPECT_DOUBLE_EQ(s.FlowTable(30, 2), 3000);
    // Equal levels leave no span to divide; the call must return its text before it has changed
    // any point.
    StrevixTableState flat = Universal(400, 400);
    const tables::LinTable before = flat.FlowTable;
    EXPECT_EQ(RecomputeFlowTablePoints(flat), kLowHiSpanText);
    EXPECT_EQ(flat.FlowTable, before);

    // A flow maximum as two 16-bit words, flow = high x 65536 + low: 65536 splits into 1 and 0.
    struct Words {
        double flow;
        int64_t high, low;
    };
    // The last two cases fix the rounding of halves to the even neighbour: 5000.5 gives 5000, but
    // 5001.5 gives 5002.
    for (const Words& w : {Words{65535, 0, 65535}, Words{65536, 1, 0}, Words{4294967295.0, 65535, 65535},
                           Words{5000.5, 0, 5000}, Words{5001.5, 0, 5002}}) {
        const FlowMaxWords got = SplitFlowMax(w.flow);
        EXPECT_EQ(got.high, w.high) << w.flow;
        EXPECT_EQ(got.low, w.low) << w.flow;
    }
    // One more than two 16-bit words can hold. The message gives the limit in the state's volume
    // unit: 4294967295 x 0.0001 m3 x 1000 = 429496729.5 L.
    s.FlowTable(31, 2) = 4294967296.0;
    ASSERT_TRUE(FlowMaxRefusal(s));
    EXPECT_TRUE(FlowMaxRefusal(s)->startsWith("Max Flow must be <= 429496729.5."));
    s.FlowTable(31, 2) = -1;
    ASSERT_TRUE(FlowMaxRefusal(s));
    EXPECT_TRUE(FlowMaxRefusal(s)->startsWith("Max Flow must be >= 0."));
    // The largest value that still fits is accepted, so the upper limit is inclusive.
    s.FlowTable(31, 2) = 4294967295.0;
    EXPECT_FALSE(FlowMaxRefusal(s));
}

TEST(StrevixTable, UnitListsGridTextsAndPictures)
{
    EXPECT_EQ(StrevixFlowUnits(8).size(), 5u);
    const auto other = StrevixFlowUnits(0);
    // Stops the test before the list is indexed; the kilolitre entry sits at index 3 of this
    // longer list.
    ASSERT_EQ(other.size(), 6u);
    EXPECT_EQ(other[3].entry, "KLitre (kL)");
    EXPECT_EQ(StrevixFlowUnits(8)[4].format, "0.0");
    EXPECT_EQ(StrevixTimeUnits()[3].factor, 86400);

    StrevixTableState s = Universal();
    s.sTimeUnit = QStringLiteral("S");
    s.timeUnitIndex = 0;
    EXPECT_EQ(StrevixGridHeadings(s), (QStringList{" No.", "Head (m)", "  Flow%", "    Flow (LS)"}));
    // The number column shows the point plus one, so it counts down from 32 to 1 as the row goes
    // up.
    EXPECT_EQ(StrevixCellText(s, 1, 0, 1), "32");
    EXPECT_EQ(StrevixCellText(s, 32, 0, 1), "1");
    // Row 1 holds the full head of 1.6 m; times 3.28084 that is 5.2493, shown with three decimals.
    EXPECT_EQ(StrevixCellText(s, 1, 1, 3.28084), "5.249");
    EXPECT_EQ(StrevixRowColour(1, kElemVNotch), 0x008080FFu);
    EXPECT_EQ(StrevixRowColour(1, kStrevixUniversal), 0x00C0FFFFu);
    EXPECT_EQ(StrevixRowColour(2, kStrevixUniversal), 0x80000005u);
    EXPECT_EQ(FlowShapePictureFile(kElemPowerLaw), QString());
    EXPECT_EQ(FlowShapePictureFile(kElemFlume), "FlowShape_4.jpg");
    for (const int16_t shape : FlowPictureShapes())
        EXPECT_FALSE(FlowShapePicture(shape).labels.empty());
}

TEST(StrevixTable, AnOlderInfoDatabaseGetsTheFlowShapeTable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.db");
    {
        // This inner scope ends the connection's life before the upgrade opens the same file.
        Database db;
        ASSERT_TRUE(db.openFile(path, Database::Mode::ReadWrite, true));
        QString schema = DatabaseFiles::infoSchema();
        const qsizetype from = schema.indexOf("-- Flow shape table (begin).");
        const qsizetype to = schema.indexOf("-- Flow shape table (end).");
        // A missing end marker gives -1 and stops the test here, before a wrong stretch is cut
        // from the schema.
        ASSERT_GT(to, from);
        schema.remove(from, to - from);
        schema.remove(vesselTablesBlock(schema));
        QString why;
        ASSERT_TRUE(runSqlScript(db, schema, &why)) << why.toStdString();
        // Vessel_tbl as it was before the flow table's sixth parameter.
        ASSERT_TRUE(db.exec("CREATE TABLE VesselShape_tbl (VesselID INTEGER PRIMARY KEY)"));
        ASSERT_TRUE(db.exec("CREATE TABLE Vessel_tbl (AmpSerialNo INTEGER NOT NULL, Type INTEGER NOT NULL, "
                            "VesselID INTEGER, MaxVolume INTEGER, FullValue INTEGER, \"3Parameter\" TEXT)"));
    }
    QString why;
    // The upgrade runs twice because it must also succeed on a file it has already brought up to
    // date.
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, &why)) << why.toStdString();
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, &why)) << why.toStdString();
    Database db;
    ASSERT_TRUE(db.openFile(path, Database::Mode::ReadOnly));
    // The order by FlowID is what makes the row indexes below dependable.
    const auto shapes = db.query("SELECT FlowID, ParameterLabel5, Parameter5 FROM FlowShape_tbl ORDER BY FlowID");
    ASSERT_TRUE(shapes);
    ASSERT_EQ(shapes->rows.size(), 4);
    EXPECT_EQ(shapes->rows[1].value(1).toString(), "Angle");
    EXPECT_EQ(shapes->rows[1].value(2).toInt(), 9000);
    EXPECT_TRUE(shapes->rows[0].value(1).isNull());
    EXPECT_TRUE(db.exec("SELECT \"8Parameter\" FROM Vessel_tbl"));
}
