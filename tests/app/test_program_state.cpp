/*
 * Runs the start-up load against small databases and a settings file in a temporary folder, then
 * checks the process-wide state it leaves behind. The fixture resets that state, builds both
 * databases and inserts rows; a test then saves settings or changes rows, and only after that
 * calls loadProgramState, because the load reads both. Expected message boxes are queued before
 * the call that shows them. The last test repeats the load on the Data database in
 * VZ_TEST_DATA_DIR and is skipped while that holds no memory-map rows.
 */
#include "DataDbFixture.h"
#include "Installed.h"

#include "app/Startup.h"
#include "core/UnitTables.h"
#include "db/DatabaseFiles.h"
#include "db/ReferenceData.h"
#include "params/MemoryMaps.h"
#include "params/ParamState.h"
#include "platform/Database.h"
#include "platform/SettingsStore.h"
#include "shell/ShellState.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>

using namespace vz;
using C = ParamColumn;

namespace {

// These four outlive a fixture object, so one test's tables and units would otherwise reach the
// next. State newly filled by the load needs its reset here too.
void resetAll()
{
    ShellState::reset();
    ParamState::reset();
    DbState::reset();
    DisplayUnitState::reset();
}

struct ProgramState : ::testing::Test {
    QTemporaryDir dir;
    // dir has to stay declared above folders and settings: members are initialised in declaration
    // order, and both take their paths from it.
    AppFolders folders{dir.filePath("data"), dir.filePath("info")};
    SettingsStore settings = SettingsStore::atFile(dir.filePath("settings.ini"));
    vz::test::ScopedPrompts prompts;

    QString dataPath() const { return folders.start + "/KeltavoxData.mdb"; }
    QString infoPath() const { return folders.info + "/KeltavoxInfo.mdb"; }

    void SetUp() override
    {
        resetAll();
        // Only the data folder is made here; ensureInfoDatabase gets a path whose folder does not
        // exist yet and has to succeed all the same.
        QDir().mkpath(folders.start);
        QString why;
        ASSERT_TRUE(vz::test::createDataDatabase(dataPath(), &why)) << why.toStdString();
        ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(infoPath(), &why)) << why.toStdString();
        Database db;
        ASSERT_TRUE(db.openFile(dataPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(vz::test::insertMemMapRows(db, vz::test::fifteenMaps(30)));
        ASSERT_TRUE(db.exec("INSERT INTO FirmVer_tbl (MNumber, Model, Version) VALUES (1160, 'Quorl', 390)"));
        ASSERT_TRUE(db.exec("INSERT INTO AppType_tbl (AppType, AppTypeNo) VALUES ('Sump', 1), ('Silo', 2)"));
    }
    void TearDown() override { resetAll(); }

    // A failed ASSERT in here leaves only this helper; the calling test goes on with the setting
    // unsaved.
    void saveProperty(const char* key, const QString& value)
    {
        ASSERT_TRUE(settings.save("Properties", key, value));
    }
};

// The row of a unit kind in the fixture's maps: row i has unit kind i % 10.
constexpr int kDistanceRow = 2;
constexpr int kFlowRow = 7;

} // namespace

TEST_F(ProgramState, LoadsTheFifteenMapsAfterTheSettingsAndDeviceRows)
{
    // Units 1 selects feet, hence the factor 3.28084 below. The unit indexes count from 0: time
    // unit 0 is S, so 1 gives M.
    saveProperty("Units", "1");
    saveProperty("TimeUnitIndex", "1");
    saveProperty("VolUnitIndex", "2");
    saveProperty("TotalUnitIndex", "3");

    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(loadProgramState(folders, settings));
    const qint64 ms = timer.elapsed();
    std::cout << "[ figure   ] start-up load of 15 maps x 8 menus x 30 rows: " << ms << " ms" << std::endl;
    RecordProperty("startup_ms", int(ms));
    EXPECT_LT(ms, 1000);

    EXPECT_EQ(shell().gsBaseDir, folders.start);
    EXPECT_EQ(shell().gsInfoDir, folders.info);
    EXPECT_EQ(params().gdDistFactor, 3.28084);
    EXPECT_EQ(GetTimeUnitAbbr(), "M");
    EXPECT_EQ(GetVolumeUnitAbbr(), "L");
    EXPECT_EQ(GetTotalUnitAbbr(), "ML");

    // The device rows of site 1 and the link modem's row, in TagNo order.
    ASSERT_EQ(shell().gvTagTable.size(), 2);
    EXPECT_EQ(shell().gvTagTable[0].value(1), "01");
    EXPECT_EQ(shell().gvTagTable[1].value(1), "YQ ID");

    ASSERT_EQ(params().storedTables.size(), kStoredMemMaps.size());
    for (const int32_t map : kStoredMemMaps) {
        const ParamTable* t = params().storedTable(map);
        ASSERT_NE(t, nullptr) << map;
        // The label spells out its own map number, so a table stored under the wrong map fails
        // here. Row 29 is the last of the 30 inserted, which also catches a load that stops short.
        EXPECT_EQ(t->at(10, 29, C::Label).toText(), QStringLiteral("%1/10/29").arg(map));
        EXPECT_EQ(t->at(0, kDistanceRow, C::LabelSuffix).toText(), "(ft):") << map;
        EXPECT_EQ(t->at(0, kFlowRow, C::LabelSuffix).toText(), "(LM):") << map;
        // Flow is shown in the chosen volume per chosen time, here litres per minute: 1000 litres
        // in a cubic metre times 60 seconds in a minute gives 60000.
        EXPECT_DOUBLE_EQ(t->at(0, kFlowRow, C::DisplayFactor).toNumber(), 60000.0) << map;
    }
    // Map 100 is loaded last and stays the current table.
    EXPECT_EQ(params().gvParamTable, *params().storedTable(100));

    // The first index is the column and the second the row: Quorl is the second value of the
    // inserted row. gvTagTable above is the other way round, with one entry per device.
    EXPECT_EQ(dbState().gvFirmVerTable[1][0], "Quorl");
    EXPECT_EQ(dbState().gvAppTypeTable.size(), 2);
    EXPECT_EQ(dbState().gvSiteInfo[1], "Default Site");
}

TEST_F(ProgramState, MissingUnitSettingsMeanMetresAndTheFirstUnits)
{
    {
        Database info;
        ASSERT_TRUE(info.openFile(infoPath(), Database::Mode::ReadWrite));
        // The model number of the first device decides whether distance rows carry a unit, so it
        // has to be in the database before the load.
        ASSERT_TRUE(info.exec("UPDATE TagInfo_tbl SET ModelNo = '3' WHERE TagNo = '01'"));
    }
    // The value does not fit in 16 bits either; cut to 16 bits it would be 4464, which must not
    // pass for a valid index.
    saveProperty("VolUnitIndex", "70000"); // no list has it
    ASSERT_TRUE(loadProgramState(folders, settings));
    EXPECT_EQ(params().gdDistFactor, 1.0);
    EXPECT_EQ(GetTimeUnitAbbr(), "S");
    EXPECT_EQ(GetVolumeUnitAbbr(), "CM");
    // The first device is a laser: distance rows carry no unit.
    EXPECT_EQ(params().storedTable(11)->at(0, kDistanceRow, C::LabelSuffix).toText(), ":");
    // Metres give the factor 1.0 as well, so it is the bare ":" above that tells the laser case
    // from the ordinary one.
    EXPECT_EQ(params().storedTable(11)->at(0, kDistanceRow, C::DisplayFactor).toNumber(), 1.0);
}

TEST_F(ProgramState, AMapWithoutRowsEndsTheStartAfterItsBox)
{
    {
        Database db;
        ASSERT_TRUE(db.openFile(dataPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(db.exec("DELETE FROM MemMapData_tbl WHERE MemMapID = ?", {11}));
    }
    // Only a part of the text is queued here; the whole of it is compared below. The error number
    // is the number of the map without rows.
    prompts.expectMessage(Prompts::OK, "Error number: 11\r\n", "VozedadUZ");
    EXPECT_FALSE(loadProgramState(folders, settings));
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].text,
              "Error number: 11\r\nNo data stored for VozedadUZ running properly.\r\n\r\n"
              "System will close to prevent incorrect data reading and writing.");
    EXPECT_EQ(prompts.shown()[0].icon, Prompts::Critical);
    // Nothing after the failed map was loaded.
    EXPECT_TRUE(params().storedTables.empty());
}

TEST_F(ProgramState, TheSharedInfoFolderIsUsedWhenItsDatabaseIsThere)
{
    const QString shared = dir.filePath("PN DB");
    saveProperty("InfoFilePath", "1");
    saveProperty("SharedInfoDir", shared);

    // The setting asks for the shared folder, but no database is there yet: one box, and the
    // choice falls back to the local folder with infoFilePath 0.
    prompts.expectMessage(Prompts::OK, "was not found");
    AppFolders chosen = chooseInfoFolder(folders, settings);
    EXPECT_EQ(chosen.info, folders.info);
    EXPECT_EQ(chosen.infoFilePath, 0);

    // Creating the database is the only change before the second call, so the same settings now
    // lead to the shared folder, and no further box is expected.
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(shared + "/KeltavoxInfo.mdb", nullptr));
    chosen = chooseInfoFolder(folders, settings);
    EXPECT_EQ(chosen.info, shared);
    EXPECT_EQ(chosen.infoFilePath, 1);
    EXPECT_EQ(chosen.start, folders.start);
    ASSERT_TRUE(loadProgramState(chosen, settings));
    EXPECT_EQ(shell().gsInfoDir, shared);
    EXPECT_EQ(shell().giInfoFilePath, 1);

    // The shared database still exists and SharedInfoDir is still set; the switch alone brings
    // back the local folder.
    saveProperty("InfoFilePath", "0");
    EXPECT_EQ(chooseInfoFolder(folders, settings).info, folders.info);
}

// Uses no fixture, since the Data database is a given one and is opened read-only here; the Info
// database and the settings still live in a temporary folder. No settings are saved, so the load
// runs with the default units.
TEST(GeneratedDataDatabase, StartUpLoadsTheFifteenMapsQuickly)
{
    const QString start = QStringLiteral(VZ_TEST_DATA_DIR);
    {
        Database db;
        ASSERT_TRUE(db.openFile(start + "/KeltavoxData.mdb", Database::Mode::ReadOnly));
        const auto r = db.query("SELECT count(*) FROM MemMapData_tbl");
        ASSERT_TRUE(r);
        if (r->rows[0][0].toInt() == 0)
            GTEST_SKIP() << "the generated Data database holds no memory-map rows yet";
        // Collects the numbers first, so that one failure names all maps lacking rows instead of
        // just the first.
        QStringList missing;
        for (const int32_t map : kStoredMemMaps) {
            const auto n = db.query("SELECT count(*) FROM MemMapData_tbl WHERE MemMapID = ? AND Display <> 0", {map});
            ASSERT_TRUE(n);
            if (n->rows[0][0].toInt() == 0)
                missing << QString::number(map);
        }
        ASSERT_TRUE(missing.isEmpty()) << "maps without displayed rows: " << missing.join(", ").toStdString();
    }
    resetAll();
    QTemporaryDir dir;
    const AppFolders folders{start, dir.filePath("info")};
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(folders.info + "/KeltavoxInfo.mdb", nullptr));
    const SettingsStore settings = SettingsStore::atFile(dir.filePath("settings.ini"));
    vz::test::ScopedPrompts prompts; // a stop box fails the test and names the map

    QElapsedTimer timer;
    timer.start();
    const bool ok = loadProgramState(folders, settings);
    const qint64 ms = timer.elapsed();
    std::cout << "[ figure   ] start-up load from the generated Data database: " << ms << " ms" << std::endl;
    RecordProperty("generated_startup_ms", int(ms));
    // Checked only after the time is printed and recorded, so a failed load still leaves its
    // figure.
    ASSERT_TRUE(ok);
    EXPECT_LT(ms, 1000);
    EXPECT_EQ(params().storedTables.size(), kStoredMemMaps.size());
    resetAll();
}
