// The vessel records in a real Info database made from the schema: shape defaults read and
// stored, instrument settings saved and restored, the upgrade of an older database.

#include "db/DatabaseFiles.h"
#include "db/SqlScript.h"
#include "db/VesselTablesUpgrade.h"
#include "platform/system/Database.h"
#include "tables/VesselRecords.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vz::tables;

namespace {

// Exercises the functions that read and write vessel rows, using a database file made afresh for
// each test in a temporary directory, so no test depends on another's rows. SetUp creates the
// file; the tests then pass conn, which names it, to rwShapeParameters and rwVesselSettings, which
// fill or store a VesselState. Reading back into a cleared or different state shows that the
// values came from the database. The members must keep this order, because path is built from dir
// and conn from path.
struct InfoDb : ::testing::Test {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("info.db"));
    QString conn = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
    void SetUp() override
    {
        QString why;
        ASSERT_TRUE(vz::DatabaseFiles::ensureInfoDatabase(path, &why)) << why.toStdString();
    }
};

// Levels are distances in mm measured downwards, so LowLevel is the larger number; the span here
// is 5000 - 1000 = 4000 mm.
VesselState Shape(int16_t id)
{
    VesselState s;
    s.VesselID = id;
    s.LowLevel = 5000;
    s.HiLevel = 1000;
    return s;
}

TEST_F(InfoDb, ShapeRecordsGiveLabelsAndDefaultsAndKeepTheLastValues)
{
    VesselState s = Shape(kConeBottom);
    ShapeSlots shapeSlots;
    // A lower-case r reads just as R does, and an empty string in return means success.
    ASSERT_EQ(rwShapeParameters(s, "r", "m", false, shapeSlots, conn), QString());
    EXPECT_EQ(shapeSlots.captions[4], "d(m): ");
    EXPECT_EQ(shapeSlots.captions[5], "h1(m): ");
    EXPECT_FALSE(shapeSlots.visible[6]);
    EXPECT_TRUE(shapeSlots.visible[2]);
    EXPECT_EQ(s.ParamValue[4], 2000);
    EXPECT_EQ(s.ParamValue[5], 1000);

    s.ParamValue[4] = 3000;
    s.ParamValue[5] = 0;  // a slot at 0 keeps its stored value
    ASSERT_EQ(rwShapeParameters(s, "W", "m", false, shapeSlots, conn), QString());
    // Clearing the values ensures that the 3000 and 1000 below come from the stored row. The unit
    // argument changes the caption to ft but leaves the numbers in mm.
    s.ParamValue = {};
    ASSERT_EQ(rwShapeParameters(s, "R", "ft", false, shapeSlots, conn), QString());
    EXPECT_EQ(s.ParamValue[4], 3000);
    EXPECT_EQ(s.ParamValue[5], 1000);
    EXPECT_EQ(shapeSlots.captions[4], "d(ft): ");

    // During a table read only the labels change.
    s.ParamValue[4] = 7;
    ASSERT_EQ(rwShapeParameters(s, "R", "m", true, shapeSlots, conn), QString());
    EXPECT_EQ(s.ParamValue[4], 7);
}

TEST_F(InfoDb, EveryShapeHasItsRowAndBottomHeightsBeginWithH1)
{
    for (const int16_t id : {kCylinder, kRectangle, kConeBottom, kPyramidBottom, kCutConeBottom, kDistanceTable}) {
        VesselState s = Shape(id);
        ShapeSlots shapeSlots;
        ASSERT_EQ(rwShapeParameters(s, "R", "m", false, shapeSlots, conn), QString()) << id;
        // This range test relies on the ids of the three shapes with a bottom section lying
        // together, with the cylinder, rectangle and distance table outside them.
        const bool hasBottom = id >= kConeBottom && id <= kCutConeBottom;
        bool h1 = false;
        // The slot that holds h1 differs between shapes, so the three dimension slots are
        // searched; a hidden one does not count.
        for (int i = 4; i <= 6; ++i)
            h1 = h1 || (shapeSlots.visible[i] && shapeSlots.captions[i].startsWith("h1"));
        EXPECT_EQ(h1, hasBottom) << id;
    }
}

TEST_F(InfoDb, AnUnreadableDatabaseSaysSoOnceAndKeepsTheSlots)
{
    VesselState s = Shape(kCylinder);
    s.ParamValue[4] = 1234;
    ShapeSlots shapeSlots;
    shapeSlots.captions[4] = "d(m): ";
    const QString missing = QStringLiteral("Provider=x;Data Source=") + dir.filePath("none.db");
    EXPECT_EQ(rwShapeParameters(s, "R", "m", false, shapeSlots, missing), "Get Shape Failed");
    EXPECT_EQ(s.ParamValue[4], 1234);
    EXPECT_EQ(shapeSlots.captions[4], "d(m): ");
    s.VesselID = 7;  // no row
    EXPECT_EQ(rwShapeParameters(s, "W", "m", false, shapeSlots, conn), "Get Shape Failed");
}

TEST_F(InfoDb, InstrumentSettingsAreSavedPerSerialNumberAndRestored)
{
    VesselState s = Shape(kConeBottom);
    s.ParamValue = {5000, 1000, 4000, 1000, 2500, 800, 0};
    s.MaxVolume = 18849.4;
    // Point 31, column 2 holds the full-scale value times ten, which a restore compares with the
    // saved one.
    s.table(31, 2) = 12345;
    const std::array<bool, 7> used{false, false, true, true, true, true, false};
    EXPECT_TRUE(rwVesselSettings(s, "W", 4711, kVolumeRecordType, used, conn).result);
    s.table(31, 2) = 12345;
    s.ParamValue[4] = 2600;
    EXPECT_TRUE(rwVesselSettings(s, "W", 4711, kVolumeRecordType, used, conn).result);  // same row
    EXPECT_TRUE(rwVesselSettings(s, "W", 4712, kVolumeRecordType, used, conn).result);  // a second row

    vz::Database db;
    ASSERT_TRUE(db.open(conn));
    EXPECT_EQ(db.query("SELECT count(*) FROM Vessel_tbl")->rows[0][0].toInt(), 2);
    // Slot 4 is column 5Parameter because the columns count from one; the leading digit is why the
    // name is quoted. The dimension is stored as text with three decimals, and MaxVolume loses its
    // fraction, 18849.4 becoming 18849.
    EXPECT_EQ(db.query("SELECT \"5Parameter\", MaxVolume FROM Vessel_tbl WHERE AmpSerialNo = 4711")->rows[0],
              (QVariantList{"2600.000", 18849}));
    db.close();

    VesselState r = Shape(kCylinder);
    r.table(31, 2) = 12345;
    VesselSettingsRead got = rwVesselSettings(r, "R", 4711, kVolumeRecordType, used, conn);
    EXPECT_TRUE(got.result);
    EXPECT_EQ(got.SavedVesselID, kConeBottom);
    EXPECT_EQ(r.ParamValue[4], 2600);
    EXPECT_EQ(r.ParamValue[6], 1000);  // not stored: 1 m
    EXPECT_EQ(r.MaxVolume, 18849);

    // A full-scale value off by one makes result false while restored stays true, so callers can
    // tell a mismatch from a missing record.
    r.table(31, 2) = 12346;
    got = rwVesselSettings(r, "R", 4711, kVolumeRecordType, used, conn);
    EXPECT_FALSE(got.result);
    EXPECT_TRUE(got.restored);
    EXPECT_EQ(got.status, "Full Scale Value Read doesn't Match Value Saved in DB");

    // The record type is part of the key: 4711 has a volume record but no flow record.
    got = rwVesselSettings(r, "R", 4711, kFlowRecordType, used, conn);
    EXPECT_EQ(got.status, "No record saved in DB");
    EXPECT_FALSE(got.result);
    got = rwVesselSettings(r, "W", 0, kVolumeRecordType, used, conn);
    EXPECT_EQ(got.status, kNoSerialNumberText);
    EXPECT_FALSE(got.result);
}

TEST(InfoDbUpgrade, AnOlderDatabaseGetsTheVesselTables)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.db");
    {
        // The block ends this connection's life before ensureInfoDatabase opens the same file.
        vz::Database db;
        ASSERT_TRUE(db.openFile(path, vz::Database::Mode::ReadWrite, true));
        QString schema = vz::DatabaseFiles::infoSchema();
        schema.remove(vz::vesselTablesBlock(schema));
        QString why;
        ASSERT_TRUE(vz::runSqlScript(db, schema, &why)) << why.toStdString();
    }
    QString why;
    ASSERT_TRUE(vz::DatabaseFiles::ensureInfoDatabase(path, &why)) << why.toStdString();
    VesselState s = Shape(kCylinder);
    ShapeSlots shapeSlots;
    EXPECT_EQ(rwShapeParameters(s, "R", "m", false, shapeSlots,
                                QStringLiteral("Provider=x;Data Source=") + path), QString());
    // The default of 2000 mm shows that the upgrade fills in the shape rows as well as creating
    // the tables.
    EXPECT_EQ(s.ParamValue[4], 2000);
    // A second run on the upgraded file must succeed too.
    ASSERT_TRUE(vz::DatabaseFiles::ensureInfoDatabase(path, &why)) << why.toStdString();
}

}  // namespace
