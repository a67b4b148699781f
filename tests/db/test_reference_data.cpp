/*
 * Checks the functions that load reference tables from the Data database and read or change sites
 * and devices in the Info database, and the file search FindFile. The fixture makes both files in
 * a temporary folder and enters the folder and a recording log in the shared shell state, which
 * has to happen before a function under test runs. Loaded tables are then read from dbState(), and
 * messages from the status panel or the log. Tests prepare and inspect the files through exec and
 * rows, which open and close a connection of their own on each call.
 */
#include "DataDbFixture.h"
#include "Installed.h"

#include "db/DatabaseFiles.h"
#include "db/ReferenceData.h"
#include "platform/system/Database.h"
#include "core/ShellState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vz;

namespace {

// Stands in for the program log and reports itself as open. Each printLine call adds one element,
// so an entry with several text lines still counts as one in lines.size().
class RecordingLog : public ProgramLogSink {
public:
    bool isOpen() const override { return true; }
    void printLine(const QString& text) override { lines << text; }
    QStringList lines;
};

// Gives each test fresh files and reset global state. The log is a member, so it outlives
// TearDown, which resets the shell state that points to it.
struct ReferenceData : ::testing::Test {
    QTemporaryDir dir;
    vz::test::ScopedStatus status;
    RecordingLog log;

    QString dataPath() const { return dir.filePath("KeltavoxData.mdb"); }
    QString infoPath() const { return dir.filePath("info/KeltavoxInfo.mdb"); }

    void SetUp() override
    {
        // The shell and database state is global to the process and may hold values of an earlier
        // test, so it is reset before the folders and the log are entered.
        ShellState::reset();
        DbState::reset();
        shell().gsBaseDir = dir.path();
        shell().gsInfoDir = dir.filePath("info");
        shell().programLog = &log;
        QString why;
        ASSERT_TRUE(vz::test::createDataDatabase(dataPath(), &why)) << why.toStdString();
        ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(infoPath(), &why)) << why.toStdString();
    }
    void TearDown() override
    {
        ShellState::reset();
        DbState::reset();
    }

    // Runs one statement on the file. A failed ASSERT leaves only this function; the test is
    // marked as failed but goes on.
    void exec(const QString& path, const QString& sql, const QVariantList& binds = {})
    {
        Database db;
        ASSERT_TRUE(db.openFile(path, Database::Mode::ReadWrite));
        ASSERT_TRUE(db.exec(sql, binds)) << db.errorText().toStdString() << " in " << sql.toStdString();
    }
    // An ASSERT cannot be used in a function that returns a value, so a failure is recorded with
    // EXPECT and the caller gets an empty list.
    QList<QVariantList> rows(const QString& path, const QString& sql, const QVariantList& binds = {})
    {
        Database db;
        EXPECT_TRUE(db.openFile(path, Database::Mode::ReadOnly));
        const auto r = db.query(sql, binds);
        EXPECT_TRUE(r.has_value()) << db.errorText().toStdString();
        return r ? r->rows : QList<QVariantList>{};
    }
};

const QString kQuoted = QStringLiteral("O'Brien's \"Tank\"");
// Pasted into a quoted SQL text, this would close the quote and run a DELETE. Passed as a bound
// value it is just a name, and the tests expect it back unchanged.
const QString kInjection = QStringLiteral("x', 2, 0); DELETE FROM SiteInfo_tbl; --");

} // namespace

TEST_F(ReferenceData, FirmwareVersionsLandOnTheRowOfTheirNumber)
{
    // With no rows the load fails and each cell holds an empty string, not an invalid QVariant.
    EXPECT_FALSE(LoadFirmVersions()); // no rows yet
    for (const auto& row : dbState().gvFirmVerTable)
        for (const QVariant& cell : row)
            EXPECT_EQ(cell, QVariant(QString()));

    // The row is the distance from 1150 in whole tens: 1160 gives 1, 1450 gives 30, and 1155 gives
    // 0 like 1150. Number 1000 lies below the first row and is left out. The deleted 1170 would
    // take row 2, which the loop below expects to be empty.
    exec(dataPath(), "INSERT INTO FirmVer_tbl (MNumber, Model, Version, Deleted) VALUES"
                     " (1450, 'Switch amp', 726, 0), (1160, 'Quorl', 390, 0), (1000, 'Too old', 100, 0),"
                     " (1150, 'First', 500, 0), (1155, 'Same row later', 501, 0), (1170, 'Deleted', 1, 1)");
    ASSERT_TRUE(LoadFirmVersions());
    const auto& t = dbState().gvFirmVerTable;
    // 1155 comes after 1150 and takes the same row.
    EXPECT_EQ(t[0][0], "Same row later");
    EXPECT_EQ(t[0][1].toInt(), 0);
    EXPECT_EQ(t[0][2].toInt(), 501);
    EXPECT_EQ(t[1][0], "Quorl");
    EXPECT_EQ(t[1][1].toInt(), 1);
    EXPECT_EQ(t[30][0], "Switch amp");
    EXPECT_EQ(t[30][2].toInt(), 726);
    for (int r = 2; r < 30; ++r)
        for (const QVariant& cell : t[size_t(r)])
            EXPECT_EQ(cell, QVariant(QString())) << r;

    QFile::remove(dataPath());
    // A failed load also clears what was loaded before: row 0 held "Same row later" until now.
    EXPECT_FALSE(LoadFirmVersions());
    EXPECT_EQ(dbState().gvFirmVerTable[0][0], QVariant(QString()));
}

TEST_F(ReferenceData, ApplicationTypesInTheirOrder)
{
    // Unlike the firmware table, this one must keep its old contents when the load finds no rows,
    // so it gets a marker entry first.
    dbState().gvAppTypeTable = {QVariantList{"kept"}};
    EXPECT_FALSE(LoadAppTypes());
    EXPECT_EQ(status.history(1).value(0), "You haven't got AppType Stored.");
    EXPECT_EQ(dbState().gvAppTypeTable, (QList<QVariantList>{QVariantList{"kept"}}));

    // The values tell the possible orders apart. The expected Silo, Sump, River follows AppTypeNo
    // (2, 3, 5), whereas ID or Pos would put Sump first. Hidden has the lowest AppTypeNo and would
    // lead the list if Displayed were ignored.
    exec(dataPath(), "INSERT INTO AppType_tbl (ID, AppType, AppTypeNo, Pos, AppLinks, SlowFillRate, SlowEmptyRate,"
                     " MedFillRate, MedEmptyRate, FastFillRate, FastEmptyRate, Displayed) VALUES"
                     " (1, 'Sump', 3, 1, 0, 1, 2, 3, 4, 5, 6, 1), (2, 'Hidden', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0),"
                     " (3, 'Silo', 2, 2, 1, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 1), (4, 'River', 5, 3, 0, 9, 9, 9, 9, 9, 9, 1)");
    ASSERT_TRUE(LoadAppTypes());
    const auto& t = dbState().gvAppTypeTable;
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[0][1], "Silo");
    EXPECT_EQ(t[1][1], "Sump");
    EXPECT_EQ(t[2][1], "River");
    // Eleven of the twelve inserted columns come back; Displayed only selects the rows.
    ASSERT_EQ(t[1].size(), 11);
    EXPECT_EQ(t[1], (QVariantList{1, "Sump", 3, 1, 0, 1, 2, 3, 4, 5, 6}));
    EXPECT_DOUBLE_EQ(t[0][10].toDouble(), 0.6);
}

TEST_F(ReferenceData, ModelNamesBecomeSitesVerbatim)
{
    QList<QVariantList> models = LoadAppModels();
    // An empty table still gives one entry, made of two invalid values, and not an empty list.
    EXPECT_EQ(models, (QList<QVariantList>{QVariantList(2)}));
    EXPECT_EQ(status.history(1).value(0), "You haven't got AppModel Stored.");

    exec(dataPath(), "INSERT INTO AppModels_tbl (ID, Model, Deleted) VALUES (?, ?, 0), (?, ?, 0), (?, ?, 0), (?, ?, 1)",
         {1, kQuoted, 2, "Skipped", 3, kInjection, 4, "Deleted"});
    models = LoadAppModels();
    ASSERT_EQ(models, (QList<QVariantList>{{kQuoted, 1}, {"Skipped", 1}, {kInjection, 1}}));
    // The second value of an entry says whether AddModelSites is to add it; LoadAppModels sets it
    // to 1 for each model it returns.
    models[1][1] = 0; // the caller already lists it
    ASSERT_TRUE(AddModelSites(models));

    const auto added = rows(infoPath(), "SELECT SiteID, Site, CompanyID, Deleted FROM SiteInfo_tbl WHERE CompanyID = 2"
                                        " ORDER BY SiteID");
    // Of the four models, "Deleted" was not loaded and "Skipped" was switched off, which leaves
    // two.
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0][1].toString(), kQuoted);
    EXPECT_EQ(added[1][1].toString(), kInjection);
    EXPECT_EQ(added[0][3].toInt(), 0);
    // The default site is still there.
    EXPECT_EQ(rows(infoPath(), "SELECT count(*) FROM SiteInfo_tbl WHERE SiteID = 1")[0][0].toInt(), 1);

    // And a site name reads back as stored.
    GetASiteInfo(added[0][0].toInt());
    EXPECT_EQ(dbState().gvSiteInfo[1].toString(), kQuoted);
}

TEST_F(ReferenceData, AddingModelSitesIsAllOrNothing)
{
    // The trigger refuses the second site after the first has been inserted. In SQLite,
    // RAISE(ABORT) undoes just the statement that failed, so the first site disappears only if
    // AddModelSites rolls back its own work.
    exec(infoPath(), "CREATE TRIGGER refuse BEFORE INSERT ON SiteInfo_tbl WHEN NEW.Site = 'boom'"
                     " BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(AddModelSites({{"First", 1}, {"boom", 1}}));
    EXPECT_EQ(rows(infoPath(), "SELECT count(*) FROM SiteInfo_tbl WHERE CompanyID = 2")[0][0].toInt(), 0);
}

TEST_F(ReferenceData, SiteInfoHoldsTheColumnsOfALiveSite)
{
    exec(infoPath(), "INSERT INTO SiteInfo_tbl (SiteID, Site, PhoneNo, CompanyID, Deleted) VALUES"
                     " (7, 'Works', '0123', 1, 0), (8, 'Gone', '', 1, 1)");
    GetASiteInfo(7);
    const auto& s = dbState().gvSiteInfo;
    // Entries follow the column order of the table: 0 is the key, 1 the name, 4 the phone number
    // and 10 the client. Those from 12 on were given no value by the INSERT and stay invalid.
    EXPECT_EQ(s[0].toInt(), 7);
    EXPECT_EQ(s[1].toString(), "Works");
    EXPECT_EQ(s[4].toString(), "0123");
    EXPECT_EQ(s[10].toInt(), 1);
    for (int i = 12; i < DbState::kSiteInfoEntries; ++i)
        EXPECT_FALSE(s[size_t(i)].isValid()) << i;

    // A deleted site and a key without a row give 21 empty entries, and no log entry.
    for (const int id : {8, 99}) {
        // The entries still hold site 7 when this first runs, so the check also shows that old
        // values are cleared.
        GetASiteInfo(id);
        for (const QVariant& v : dbState().gvSiteInfo)
            EXPECT_FALSE(v.isValid());
    }
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST_F(ReferenceData, SiteInfoProblemsGoToTheProgramLog)
{
    // This text must turn up as the first line of the log entry and still be in the panel at the
    // end.
    status.setPanelText(1, "Loading sites");
    // A site table wider than the array: the first 21 columns are kept.
    QString columns;
    // With the three fixed columns this makes 25. Extra0 is at index 3, so the last entry kept,
    // index 20, is Extra17 with the default 'e17'.
    for (int i = 0; i < 22; ++i)
        columns += QStringLiteral(", Extra%1 TEXT DEFAULT 'e%1'").arg(i);
    exec(infoPath(), "DROP TABLE SiteInfo_tbl");
    exec(infoPath(), "CREATE TABLE SiteInfo_tbl (SiteID INTEGER PRIMARY KEY, Site TEXT, Deleted BOOLEAN DEFAULT 0"
                         + columns + ")");
    exec(infoPath(), "INSERT INTO SiteInfo_tbl (SiteID, Site) VALUES (3, 'Wide')");
    GetASiteInfo(3);
    EXPECT_EQ(dbState().gvSiteInfo[1].toString(), "Wide");
    EXPECT_EQ(dbState().gvSiteInfo[20].toString(), "e17");
    // The wide row counts as an error and is logged once, although its first 21 values were
    // loaded.
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].startsWith("Loading sites\r\nErr in Database GetASiteInfo in line 11\r\n"))
        << log.lines[0].toStdString();

    QFile::remove(infoPath());
    // With the file gone the entry gives a different line number, 6 and not 11, so the log tells
    // the two failures apart.
    GetASiteInfo(3);
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_TRUE(log.lines[1].contains("GetASiteInfo in line 6"));
    EXPECT_EQ(status.panelText(1), "Loading sites");
}

TEST_F(ReferenceData, TagsAreAddedAndRenumbered)
{
    // No device has been added since the reset, so there is no new key to report.
    EXPECT_EQ(GetNewTagId(), 0);
    ASSERT_TRUE(AddTagInfo("Sump 'A'", 1));
    const int32_t id = GetNewTagId();
    EXPECT_GT(id, 0);
    auto tag = rows(infoPath(), "SELECT TagNo, SiteID, Deleted FROM TagInfo_tbl WHERE TagID = ?", {id});
    ASSERT_EQ(tag.size(), 1);
    EXPECT_EQ(tag[0], (QVariantList{"Sump 'A'", 1, 0}));

    ASSERT_TRUE(UpdateTagNo("Sump; DROP TABLE TagInfo_tbl", id));
    tag = rows(infoPath(), "SELECT TagNo FROM TagInfo_tbl WHERE TagID = ?", {id});
    EXPECT_EQ(tag.value(0).value(0).toString(), "Sump; DROP TABLE TagInfo_tbl");

    // An update that matches no row is reported as a failure, although the SQL itself would run
    // without an error.
    EXPECT_FALSE(UpdateTagNo("Nowhere", 9999));
    EXPECT_EQ(status.panelText(1), "There is no device row with the key 9999.");

    // A failed add keeps the key of the last one.
    exec(infoPath(), "DROP TABLE TagInfo_tbl");
    EXPECT_FALSE(AddTagInfo("Lost", 1));
    EXPECT_EQ(GetNewTagId(), id);
    EXPECT_TRUE(status.panelText(1).contains("TagInfo_tbl")) << status.panelText(1).toStdString();
}

TEST_F(ReferenceData, FirstOrderedValueAcceptsOnlyTheRecordEditorsKeys)
{
    ASSERT_TRUE(AddTagInfo("05", 1));
    const int32_t newest = GetNewTagId();
    EXPECT_EQ(GetFirstOrderedValue("TagInfo_tbl", "TagId", "DESC").toInt(), newest);
    EXPECT_EQ(GetFirstOrderedValue("Company_tbl", "CompanyId", "DESC").toInt(), 2);
    // The direction is accepted in lower case too; ascending order gives the lowest key, that of
    // the default site.
    EXPECT_EQ(GetFirstOrderedValue("SiteInfo_tbl", "SiteId", "asc").toInt(), 1);

    // In turn: SQL added to the table name, a column that is not the key, SQL added to the
    // direction, the key of another table, and a real table with its own key that is still not
    // among the accepted ones.
    const char* refused[][3] = {
        {"TagInfo_tbl; DELETE FROM TagInfo_tbl", "TagId", "DESC"},
        {"TagInfo_tbl", "TagNo", "DESC"},
        {"TagInfo_tbl", "TagId", "DESC; DELETE FROM TagInfo_tbl"},
        {"Company_tbl", "TagId", "DESC"},
        {"Parameter_tbl", "ParaId", "DESC"},
    };
    for (const auto& r : refused) {
        // Clears the message of the previous pass, which would otherwise satisfy the check below.
        status.clear();
        EXPECT_EQ(GetFirstOrderedValue(r[0], r[1], r[2]), QVariant(-1)) << r[0] << " " << r[1] << " " << r[2];
        EXPECT_TRUE(status.panelText(1).contains("cannot be asked for")) << status.panelText(1).toStdString();
    }
    // The new file's two rows and the one added above are all there, so none of the DELETE texts
    // was run.
    EXPECT_EQ(rows(infoPath(), "SELECT count(*) FROM TagInfo_tbl")[0][0].toInt(), 3);

    exec(infoPath(), "DELETE FROM TagInfo_tbl");
    // An empty table gives the same -1 as a refused request; only the message tells which it was.
    EXPECT_EQ(GetFirstOrderedValue("TagInfo_tbl", "TagId", "DESC"), QVariant(-1));
    EXPECT_EQ(status.panelText(1), "The table TagInfo_tbl has no rows.");
}

TEST(FindFile, FilesFoldersAndWildcards)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("PN DB/sub");
    for (const char* name : {"PN DB/KeltavoxInfo.mdb", "PN DB/README"}) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const QString base = dir.path();
    const struct {
        QString name;
        bool found;
    } cases[] = {
        {base + "/PN DB/KeltavoxInfo.mdb", true},
        {base + "/PN DB/KeltavoxData.mdb", false},
        {base + "/PN DB", true}, // folders count, as the liquid-model change looks for its folder
        {base + "/PN DB/", true},
        {base + "/PN DB/*.mdb", true},
        {base + "/PN DB/Kelta??Info.mdb", false},
        {base + "/PN DB/Keltavox?nfo.mdb", true},
        {base + "/PN DB/*.xyz", false},
        {base + "/PN DB/*.*", true}, // matches README too, as it always did
        {base + "/missing/*.mdb", false},
        {base + "/missing/file.mdb", false},
        {QString(base + "/PN DB/KeltavoxInfo.mdb").replace('/', '\\'), true},
        {"", false},
    };
    for (const auto& c : cases) {
        const int32_t r = FindFile(c.name);
        // The check below takes any value but -1 as found, so -2 would pass there unnoticed. A
        // missing folder and an empty name must give -1 as well.
        EXPECT_NE(r, -2) << c.name.toStdString();
        EXPECT_EQ(r != -1, c.found) << c.name.toStdString();
    }
    // The folder holds three entries: the .mdb file, README and the folder "sub".
    EXPECT_EQ(FindFile(base + "/PN DB/*.*"), 3);
}
