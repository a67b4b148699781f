/*
 * Tests the editing of client, site and device records and the upgrade of an Info database file,
 * each against a real SQLite file in a temporary directory. The column list is compared with the
 * schema first, since the record store relies on it for names, kinds and positions. Saves then go
 * through a store that is given only a connection string, while the fixture's own connection
 * prepares rows, installs triggers that force failures and reads back the result. The upgrade
 * tests start from files that lack a table and check what is added, kept or rolled back.
 */
#include "InfoDatabaseFile.h"
#include "db/DatabaseFiles.h"
#include "db/SiteRecords.h"
#include "platform/system/Database.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace vz;
using vz::test::makeInfoDatabase;

namespace {

// The store is addressed by a connection string in Jet form whose Data Source is the file path.
// The fixture opens the same path directly, so both work on one file.
QString siteConnectionOf(const QString& path)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False";
}

// A fresh Info database made from the built-in schema.
class SiteRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.filePath("KeltavoxInfo.mdb");
        QString why;
        ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, &why)) << why.toStdString();
        ASSERT_TRUE(db.openFile(path, Database::Mode::ReadWrite));
    }
    // Returns the first cell of the first row, so the statement must yield at least one row, as an
    // aggregate does. A failed query gives -1, which cannot be mistaken for a count of zero.
    int count(const QString& sql, const QVariantList& binds = {})
    {
        const auto r = db.query(sql, binds);
        return r ? r->rows[0][0].toInt() : -1;
    }
    // Declared before db and therefore destroyed after it: the connection is closed by the time
    // the directory with the file is removed.
    QTemporaryDir dir;
    QString path;
    Database db;
    // Makes a new store for each call, so one save cannot lean on state left in the store object
    // by another.
    SiteRecordStore records() const { return SiteRecordStore(siteConnectionOf(path)); }
};

} // namespace

// The column list has to follow the table layout: key first, then the fields, the notes and, where
// there is one, the parent column. For the site table with its 8 fields that means key at 0,
// fields at 1 to 8, notes at 9 and parent at 10.
TEST(SiteRecordColumns, TheColumnListStandsAtTheSchemasPositions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("i.mdb");
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, nullptr));
    Database db;
    ASSERT_TRUE(db.openFile(path, Database::Mode::ReadOnly));
    // Numbers of edit fields only; key, notes and parent column are not included.
    const int counts[3] = {7, 8, 7};
    const char* captions[3] = {"CLIENT INFORMATION", "SITE INFORMATION", "DEVICE ID INFORMATION"};
    for (int t = 0; t < 3; ++t) {
        const SiteRecordTable* def = siteRecordTable(t);
        ASSERT_NE(def, nullptr) << t;
        EXPECT_EQ(def->fieldCount(), counts[t]);
        EXPECT_EQ(def->caption, captions[t]);
        const auto cols = db.query("SELECT name, type FROM pragma_table_info(?) ORDER BY cid", {def->tableName});
        ASSERT_TRUE(cols);
        EXPECT_EQ(cols->rows[0][0].toString(), def->keyColumn);
        for (int i = 0; i < def->fieldCount(); ++i) {
            EXPECT_EQ(cols->rows[i + 1][0].toString(), def->fields[i].name) << t << " " << i;
            EXPECT_EQ(cols->rows[i + 1][1].toString(), def->fields[i].kind == FieldKind::Number ? "INTEGER" : "TEXT");
        }
        EXPECT_EQ(cols->rows[def->fieldCount() + 1][0].toString(), def->notes.name);
        if (!def->parentColumn.isEmpty()) {
            EXPECT_EQ(cols->rows[def->fieldCount() + 2][0].toString(), def->parentColumn);
        }
    }
    // The site queries' names are the labels.
    EXPECT_EQ(siteRecordTable(1)->fields[1].label, "ModemNo");
    EXPECT_EQ(siteRecordTable(1)->fields[3].label, "DialNo");
    EXPECT_EQ(siteRecordTable(1)->notes.label, "Notes");
    // Valid table numbers are 0 to 2; one past the end gives a null pointer, not an error.
    EXPECT_EQ(siteRecordTable(3), nullptr);
}

TEST(SiteRecordColumns, AColumnListWithABadLineIsRefused)
{
    const QString good = "Company_tbl;Client;text;50\nCompany_tbl;Notes;notes;9\n"
                         "SiteInfo_tbl;Site;text;50\nSiteInfo_tbl;SiteNotes;notes;9\n"
                         "TagInfo_tbl;TagNo;text;50\nTagInfo_tbl;Notes;notes;9\n";
    QString why;
    // The list must pass by itself first; otherwise the errors below could come from it and not
    // from the appended line.
    ASSERT_TRUE(parseEditorColumns(good, &why)) << why.toStdString();
    const struct {
        const char* line;
        const char* error;
    } cases[] = {
        {"Other_tbl;Client;text;50", "Column list line 7: unknown table Other_tbl."},
        {"Company_tbl;Client\" = 1 --;text;50", "Column list line 7: Client\" = 1 -- is not a column name."},
        {"Company_tbl;Town;date;50", "Column list line 7: unknown kind date."},
        {"Company_tbl;Town;text;0", "Column list line 7: the size must be a positive number."},
        {"Company_tbl;Town", "Column list line 7: four or five fields expected."},
        {"Company_tbl;Town;text;9", "Column list line 7: fields follow the notes column."},
    };
    for (const auto& c : cases) {
        why.clear();
        EXPECT_FALSE(parseEditorColumns(good + c.line, &why)) << c.line;
        EXPECT_EQ(why, c.error);
    }
}

// Number boxes are trimmed, an empty one means 0, and anything but a whole number is an error.
// Text boxes are taken exactly as typed, blanks included.
TEST(SiteRecordColumns, BoxTextsBecomeColumnValues)
{
    const EditorColumn number{"MemMapID", FieldKind::Number, 10, "MemMapID"};
    const EditorColumn text{"Ref", FieldKind::Text, 50, "Ref"};
    const struct {
        const EditorColumn* column;
        const char* box;
        QVariant value;
        const char* error;
    } cases[] = {
        {&number, "12", qlonglong(12), ""},
        {&number, " 7 ", qlonglong(7), ""},
        {&number, " 2.5 ", QVariant(), "MemMapID must be a whole number."},  // never rounded
        {&number, "3,5", QVariant(), "MemMapID must be a whole number."},
        {&number, "", qlonglong(0), ""},
        {&number, "12a", QVariant(), "MemMapID must be a whole number."},
        {&text, " a b ", QString(" a b "), ""},
        {&text, "", QString(""), ""},
    };
    for (const auto& c : cases) {
        const FieldValue v = fieldValueFromText(*c.column, c.box);
        EXPECT_EQ(v.ok, QString(c.error).isEmpty()) << c.box;
        EXPECT_EQ(v.error, c.error) << c.box;
        // The value has a meaning only when ok is set, so for refused texts just the message is
        // compared.
        if (v.ok) {
            EXPECT_EQ(v.value, c.value) << c.box;
        }
    }
}

TEST_F(SiteRecordsTest, AddingASiteStoresItsFirstDeviceAndTakesTheKeyFromTheInsert)
{
    // A higher key elsewhere in the table must not be taken for the new one.
    ASSERT_TRUE(db.exec("INSERT INTO SiteInfo_tbl (SiteID, Site, CompanyID, Deleted) VALUES (40, 'Far', 1, 1)"));
    // The row is gone but its key stays used up: the new site gets 41, not the next number after
    // the sites still present.
    ASSERT_TRUE(db.exec("DELETE FROM SiteInfo_tbl WHERE SiteID = 40"));
    // Table 1 is the site table and the second argument is the client it belongs to. The third box
    // is the numeric ModemPW, so "77" is stored as 77, while "0123" is text and keeps its leading
    // zero.
    const SaveResult r = records().add(1, 1, {"North", "0123", "77", "", "", "", "", ""}, "");
    ASSERT_EQ(r.outcome, SaveResult::Written) << r.text.toStdString();
    EXPECT_EQ(r.key, 41);
    const auto site = db.query("SELECT Site, GSM_No, ModemPW, SiteNotes, CompanyID, Deleted FROM SiteInfo_tbl WHERE SiteID = ?", {r.key});
    ASSERT_TRUE(site);
    ASSERT_EQ(site->rows.size(), 1);
    const QVariantList& north = site->rows[0];
    EXPECT_EQ(north.mid(0, 3), (QVariantList{"North", "0123", 77}));
    // Empty notes are stored as NULL, not as an empty text.
    EXPECT_TRUE(north[3].isNull());
    EXPECT_EQ(north.mid(4), (QVariantList{1, 0}));
    const auto tags = db.query("SELECT TagNo, Description, Deleted FROM TagInfo_tbl WHERE SiteID = ?", {r.key});
    ASSERT_TRUE(tags);
    ASSERT_EQ(tags->rows.size(), 1);
    // The device row is made by the same call; the test itself adds none for this site.
    EXPECT_EQ(tags->rows[0], (QVariantList{"01", "Test 01", 0}));
}

// Adding a site inserts into two tables. The trigger lets the site in and refuses the device, so
// the site must be rolled back too, and the key must be -1 because no record exists for it.
TEST_F(SiteRecordsTest, AFailingSecondInsertLeavesNeitherRow)
{
    ASSERT_TRUE(db.exec("CREATE TRIGGER NoTags BEFORE INSERT ON TagInfo_tbl BEGIN SELECT RAISE(ABORT, 'tags are locked'); END"));
    const int sites = count("SELECT count(*) FROM SiteInfo_tbl");
    const SaveResult r = records().add(1, 1, {"North", "", "", "", "", "", "", ""}, "");
    EXPECT_EQ(r.outcome, SaveResult::Failed);
    EXPECT_EQ(r.key, -1);
    EXPECT_TRUE(r.text.contains("tags are locked")) << r.text.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM SiteInfo_tbl"), sites);
    EXPECT_EQ(count("SELECT count(*) FROM SiteInfo_tbl WHERE Site = 'North'"), 0);
}

// Device IDs are compared as numbers, so "5" clashes with the stored "05". Only rows of the same
// site that are not deleted count, and a record does not clash with itself.
TEST_F(SiteRecordsTest, ADeviceIdUsedInTheSiteIsRefusedOnAddAndOnUpdate)
{
    ASSERT_TRUE(db.exec("INSERT INTO TagInfo_tbl (TagNo, SiteID, Deleted) VALUES ('05', 1, 0)"));
    const int five = db.lastInsertId().toInt();
    ASSERT_TRUE(db.exec("INSERT INTO TagInfo_tbl (TagNo, SiteID, Deleted) VALUES ('07', 1, 1)")); // deleted
    ASSERT_TRUE(db.exec("INSERT INTO TagInfo_tbl (TagNo, SiteID, Deleted) VALUES ('09', 2, 0)")); // other site
    const int rows = count("SELECT count(*) FROM TagInfo_tbl");
    const auto one = db.query("SELECT TagID FROM TagInfo_tbl WHERE TagNo = '01' AND SiteID = 1");
    ASSERT_TRUE(one && !one->rows.isEmpty());
    // The device 01 that the built-in schema puts in site 1; the update cases all work on this
    // record.
    const int first = one->rows[0][0].toInt();

    const struct {
        bool add;
        const char* tag;
        SaveResult::Outcome outcome;
        const char* text;
    } cases[] = {
        {true, "5", SaveResult::DuplicateDeviceId, "Device ID 5 already exists."},
        {true, "01", SaveResult::DuplicateDeviceId, "Device ID 1 already exists."},
        {false, "5", SaveResult::DuplicateDeviceId, "Device ID 5 already exists."},
        {false, "1", SaveResult::Written, ""},   // its own ID
        {true, "7", SaveResult::Written, ""},    // only a deleted row had it
        {false, "9", SaveResult::Written, ""},   // used in another site
    };
    // The cases share one database and run in order, so each sees what the earlier ones wrote. In
    // add the second argument is the site, in update it is the key of the record.
    for (const auto& c : cases) {
        const QVariantList boxes{c.tag, "Pump", QVariant(), "", "", "", ""};
        const SaveResult r = c.add ? records().add(2, 1, boxes, "") : records().update(2, first, boxes, "");
        EXPECT_EQ(r.outcome, c.outcome) << c.tag << " " << r.text.toStdString();
        EXPECT_EQ(r.text, c.text);
    }
    // Of the three adds only "7" is written, hence one more row; the updates add none.
    EXPECT_EQ(count("SELECT count(*) FROM TagInfo_tbl"), rows + 1);
    EXPECT_EQ(count("SELECT count(*) FROM TagInfo_tbl WHERE TagID = ? AND TagNo = '9'", {first}), 1);
    EXPECT_EQ(count("SELECT count(*) FROM TagInfo_tbl WHERE TagID = ? AND TagNo = '05'", {five}), 1);
}

// Text from the boxes must reach the table unchanged even when it looks like SQL, for updates as
// well as for deletions.
TEST_F(SiteRecordsTest, UpdateAndDeleteWriteTheBoxesWithBoundValues)
{
    const QString hostile = "x'); DROP TABLE Company_tbl; --";
    SaveResult r = records().update(0, 1, {hostile, "Ann", "1 Road", "", "", "", ""}, "");
    ASSERT_EQ(r.outcome, SaveResult::Written) << r.text.toStdString();
    EXPECT_EQ(r.key, 1);
    EXPECT_EQ(count("SELECT count(*) FROM Company_tbl WHERE CompanyID = 1 AND Client = ? AND Notes IS NULL", {hostile}), 1);

    // The model list with nothing chosen leaves its column as it was.
    ASSERT_TRUE(db.exec("UPDATE TagInfo_tbl SET ModelNo = '4' WHERE TagNo = '01' AND SiteID = 1"));
    const auto one = db.query("SELECT TagID FROM TagInfo_tbl WHERE TagNo = '01' AND SiteID = 1");
    const int tag = one->rows[0][0].toInt();
    // Marking as deleted also saves the current boxes: the description and the notes change
    // together with the Deleted flag.
    r = records().markDeleted(2, tag, {"01", "Gone", QVariant(), "", "", "", ""}, "old");
    ASSERT_EQ(r.outcome, SaveResult::Written) << r.text.toStdString();
    const auto row = records().readRecord(2, tag, nullptr);
    ASSERT_TRUE(row);
    // Layout of a record as read: key, the seven fields, then the notes. ModelNo keeps its "4"
    // because its box was a null QVariant, while the empty text in the number box became 0.
    EXPECT_EQ(*row, (QVariantList{tag, "01", "Gone", "4", "", 0, "", "", "old"}));
    EXPECT_EQ(count("SELECT Deleted FROM TagInfo_tbl WHERE TagID = ?", {tag}), 1);

    // A key that does not exist is not a failed read: the result is present but holds an empty
    // list.
    EXPECT_EQ(records().readRecord(2, 9999, nullptr), QVariantList{});
}

TEST_F(SiteRecordsTest, AFailedWriteChangesNothingAndSaysWhy)
{
    // The update passes all checks of the boxes and is stopped only by the database, so the
    // outcome is Failed and the text includes the database's own reason.
    ASSERT_TRUE(db.exec("CREATE TRIGGER NoEdits BEFORE UPDATE ON SiteInfo_tbl BEGIN SELECT RAISE(ABORT, 'sites are locked'); END"));
    SaveResult r = records().update(1, 1, {"Renamed", "", "", "", "", "", "", ""}, "");
    EXPECT_EQ(r.outcome, SaveResult::Failed);
    EXPECT_TRUE(r.text.contains("sites are locked")) << r.text.toStdString();
    EXPECT_EQ(count("SELECT count(*) FROM SiteInfo_tbl WHERE SiteID = 1 AND Site = 'Default Site'"), 1);

    // A number box with letters is refused before anything is written.
    r = records().update(1, 1, {"Renamed", "", "12x", "", "", "", "", ""}, "");
    // Refused means that the input was turned down, as opposed to Failed, where the write itself
    // did not go through.
    EXPECT_EQ(r.outcome, SaveResult::Refused);
    EXPECT_EQ(r.text, "ModemPW must be a whole number.");

    // A record that is gone is not silently "updated".
    r = records().update(0, 777, {"Nobody", "", "", "", "", "", ""}, "");
    EXPECT_EQ(r.outcome, SaveResult::Failed);
    EXPECT_EQ(r.text, "The record 777 is no longer in Company_tbl.");
}

// An Info database that can be read but not written: every save says that nothing was saved
// and why, and changes nothing.
TEST_F(SiteRecordsTest, AReadOnlyInfoDatabaseSaysNothingWasSaved)
{
    const int tag = count("SELECT min(TagID) FROM TagInfo_tbl WHERE SiteID = 1");
    // The writable connection is closed before the file is locked and opened again for reading
    // only, so the fixture does not hold the file open for writing during the saves.
    db.close();
    vz::test::makeWriteLocked(path);
    ASSERT_TRUE(db.openFile(path, Database::Mode::ReadOnly));
    const QString expected = "Nothing was saved: the database " + path + " can be read but not written.";
    // The saves are stored as functions and run inside the loop, so each one runs under its own
    // trace text.
    const struct {
        const char* what;
        std::function<SaveResult()> save;
    } cases[] = {
        {"add a site", [&] { return records().add(1, 1, {"North", "", "", "", "", "", "", ""}, ""); }},
        {"update a client", [&] { return records().update(0, 1, {"Renamed", "", "", "", "", "", ""}, ""); }},
        {"delete a device", [&] { return records().markDeleted(2, tag, {"01", "Gone", QVariant(), "", "", "", ""}, ""); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SaveResult r = c.save();
        EXPECT_EQ(r.outcome, SaveResult::Failed);
        EXPECT_EQ(r.text, expected);
    }
    // Each count matches one of the three saves: the added site, the renamed client and the device
    // marked as deleted.
    EXPECT_EQ(count("SELECT count(*) FROM SiteInfo_tbl WHERE Site = 'North'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM Company_tbl WHERE Client = 'Renamed'"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM TagInfo_tbl WHERE Deleted = 1"), 0);
}

TEST(InfoDatabaseUpgrade, AnOlderFileGetsTheNewTablesAndKeepsItsRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.mdb");
    ASSERT_NO_FATAL_FAILURE(makeInfoDatabase(
        path, {"DROP TABLE TankInfo_tbl", "INSERT INTO Company_tbl (Client) VALUES ('Kept')"}));
    QString why;
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, &why)) << why.toStdString();
    Database db;
    ASSERT_TRUE(db.openFile(path, Database::Mode::ReadOnly));
    const auto tank = db.query("SELECT * FROM TankInfo_tbl ORDER BY DeviceID");
    ASSERT_TRUE(tank);
    // The table was dropped from the older file, so its columns and its 255 seed rows, one for
    // each DeviceID from 1 to 255, can only come from the upgrade.
    EXPECT_EQ(tank->columns, (QStringList{"TankID", "DeviceID", "SiteID", "ModelNo", "Distance", "LevelFraction", "Material"}));
    ASSERT_EQ(tank->rows.size(), 255);
    EXPECT_EQ(tank->rows.first(), (QVariantList{1, 1, 0, 0, 0.0, 0.0, 0.0}));
    EXPECT_EQ(tank->rows.last().value(1).toInt(), 255);
    const auto kept = db.query("SELECT count(*) FROM Company_tbl WHERE Client = 'Kept'");
    EXPECT_EQ(kept->rows[0][0].toInt(), 1);
    // Seed rows of tables that were there are not added twice.
    const auto link = db.query("SELECT count(*) FROM TagInfo_tbl WHERE TagNo = 'YQ ID'");
    // The seed row 'YQ ID' was in the older file already. A count of 2 would mean that the inserts
    // for existing tables had been run again.
    EXPECT_EQ(link->rows[0][0].toInt(), 1);
}

// Works on statement texts alone, without a file. An insert or an index belongs to the table it
// names: all three statements for B are returned, none of those for A.
TEST(InfoDatabaseUpgrade, OnlyTheStatementsOfMissingTablesRun)
{
    const QString schema = "CREATE TABLE A (V INTEGER); INSERT INTO A VALUES (1);"
                           "CREATE TABLE B (V INTEGER); INSERT INTO B VALUES (2); CREATE INDEX BI ON B (V);";
    QStringList added;
    // The existing table is given as "a" and the schema says A, so table names must match without
    // regard to case.
    EXPECT_EQ(DatabaseFiles::missingTableStatements(schema, {"a"}, &added),
              (QStringList{"CREATE TABLE B (V INTEGER)", "INSERT INTO B VALUES (2)", "CREATE INDEX BI ON B (V)"}));
    EXPECT_EQ(added, QStringList{"B"});
    EXPECT_TRUE(DatabaseFiles::missingTableStatements(schema, {"A", "B"}).isEmpty());
}

// SQLite keeps tables and views in one set of names, so creating the table fails while the view
// stands. The error must name the table and the file must not gain it.
TEST(InfoDatabaseUpgrade, AFailedUpgradeAddsNothingAndIsReported)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.mdb");
    // A view holds the name, so the table cannot be made.
    ASSERT_NO_FATAL_FAILURE(makeInfoDatabase(
        path, {"DROP TABLE TankInfo_tbl", "CREATE VIEW TankInfo_tbl AS SELECT 1 AS DeviceID"}));
    QString why;
    EXPECT_FALSE(DatabaseFiles::ensureInfoDatabase(path, &why));
    EXPECT_TRUE(why.contains("TankInfo_tbl")) << why.toStdString();
    Database db;
    ASSERT_TRUE(db.openFile(path, Database::Mode::ReadOnly));
    // The filter on type leaves out the view, which still has this name and would otherwise be
    // counted.
    const auto r = db.query("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'TankInfo_tbl'");
    EXPECT_EQ(r->rows[0][0].toInt(), 0);
}
