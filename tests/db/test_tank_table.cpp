#include "db/DatabaseFiles.h"
#include "db/TankTable.h"
#include "platform/Database.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vz;

namespace {

QString connectionOf(const QString& path)
{
    return "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + path + ";Persist Security Info=False";
}

// A tank database of another program: its own column names, only the rows given.
QString makeTankFile(const QString& path, const QList<QVariantList>& rows)
{
    Database db;
    EXPECT_TRUE(db.openFile(path, Database::Mode::ReadWrite, true));
    EXPECT_TRUE(db.exec("CREATE TABLE TankInfo_tbl (Id INTEGER, DeviceID INTEGER, A INTEGER, B INTEGER, "
                        "Dist REAL, Frac REAL, Mat REAL)"));
    for (const QVariantList& r : rows)
        EXPECT_TRUE(db.exec("INSERT INTO TankInfo_tbl VALUES (?, ?, ?, ?, ?, ?, ?)", r));
    return connectionOf(path);
}

} // namespace

TEST(TankTable, AnySetOfAddressesIsReadGapsIncluded)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("tanks.mdb");
    const QString cs = makeTankFile(path, {{1, 4, 0, 0, 1500.5, 0.25, 300.0},
                                           {2, 1, 0, 0, 800.0, 0.5, 900.0},
                                           {3, 2, 0, 0, QVariant(), 0.75, 10.0},
                                           {4, 300, 0, 0, 1.0, 1.0, 1.0}});
    // The file another program keeps is opened read only.
    QFile::setPermissions(path, QFileDevice::ReadOwner);
    TankTableCopy copy;
    QString why;
    ASSERT_TRUE(copy.refresh(cs, true, &why)) << why.toStdString();
    EXPECT_EQ(copy.size(), 3);
    EXPECT_FALSE(copy.has(3));
    EXPECT_FALSE(copy.has(300));
    ASSERT_TRUE(copy.row(4));
    EXPECT_EQ(*copy.row(4), (TankTableCopy::Row{1, 4, 0, 0, 1500.5, 0.25, 300.0}));
    EXPECT_EQ((*copy.row(2))[TankTableCopy::kDistance], 0.0); // an empty value reads as 0
    EXPECT_FALSE(copy.setReading(3, 1, 1, 1));
}

TEST(TankTable, AnEmptyTableKeepsTheCopyAndAMissingOneIsReported)
{
    QTemporaryDir dir;
    TankTableCopy copy;
    ASSERT_TRUE(copy.refresh(makeTankFile(dir.filePath("a.mdb"), {{1, 1, 0, 0, 5.0, 0.5, 6.0}}), true, nullptr));
    ASSERT_TRUE(copy.refresh(makeTankFile(dir.filePath("b.mdb"), {}), true, nullptr));
    EXPECT_EQ(copy.size(), 1);
    QString why;
    EXPECT_FALSE(copy.refresh(connectionOf(dir.filePath("missing.mdb")), true, &why));
    EXPECT_FALSE(why.isEmpty());
    {
        Database db;
        ASSERT_TRUE(db.openFile(dir.filePath("c.mdb"), Database::Mode::ReadWrite, true));
        ASSERT_TRUE(db.exec("CREATE TABLE Other (V INTEGER)"));
    }
    EXPECT_FALSE(copy.refresh(connectionOf(dir.filePath("c.mdb")), true, &why));
    EXPECT_TRUE(why.contains("TankInfo_tbl")) << why.toStdString();
    EXPECT_EQ(copy.size(), 1);
}

TEST(TankTable, ATickIsWrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KeltavoxInfo.mdb");
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, nullptr));
    TankTableCopy copy;
    ASSERT_TRUE(copy.refresh(connectionOf(path), false, nullptr));
    ASSERT_EQ(copy.size(), 255);
    ASSERT_TRUE(copy.setReading(1, 1234.5, 0.5, 765.5));
    ASSERT_TRUE(copy.setReading(255, 10.0, 1.0, 20.0));
    QString why;
    ASSERT_TRUE(copy.store(connectionOf(path), &why)) << why.toStdString();

    TankTableCopy again;
    ASSERT_TRUE(again.refresh(connectionOf(path), true, nullptr));
    EXPECT_EQ(*again.row(1), (TankTableCopy::Row{1, 1, 0, 0, 1234.5, 0.5, 765.5}));
    EXPECT_EQ((*again.row(255))[TankTableCopy::kMaterial], 20.0);

    {
        Database db;
        ASSERT_TRUE(db.openFile(path, Database::Mode::ReadWrite));
        ASSERT_TRUE(db.exec("CREATE TRIGGER Stop BEFORE UPDATE ON TankInfo_tbl WHEN NEW.DeviceID = 200 "
                            "BEGIN SELECT RAISE(ABORT, 'row 200 is locked'); END"));
    }
    // A tick that read units 1 and 200: the row of 200 cannot be written, so neither is.
    ASSERT_TRUE(copy.setReading(1, 1.0, 0.0, 0.0));
    ASSERT_TRUE(copy.setReading(200, 2.0, 0.0, 0.0));
    EXPECT_FALSE(copy.store(connectionOf(path), &why));
    EXPECT_TRUE(why.contains("row 200 is locked")) << why.toStdString();
    ASSERT_TRUE(again.refresh(connectionOf(path), true, nullptr));
    EXPECT_EQ((*again.row(1))[TankTableCopy::kDistance], 1234.5);

    // Both stay to be written: once the row is free, the next store writes them.
    {
        Database db;
        ASSERT_TRUE(db.openFile(path, Database::Mode::ReadWrite));
        ASSERT_TRUE(db.exec("DROP TRIGGER Stop"));
    }
    ASSERT_TRUE(copy.store(connectionOf(path), &why)) << why.toStdString();
    ASSERT_TRUE(again.refresh(connectionOf(path), true, nullptr));
    EXPECT_EQ((*again.row(1))[TankTableCopy::kDistance], 1.0);
    EXPECT_EQ((*again.row(200))[TankTableCopy::kDistance], 2.0);
}

// The polling view writes every tick: only the rows whose readings changed are written, so the
// rows of units it did not read keep what the table holds, and a tick that changed nothing
// writes nothing.
TEST(TankTable, OnlyTheRowsATickChangedAreWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KeltavoxInfo.mdb");
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, nullptr));
    TankTableCopy copy;
    ASSERT_TRUE(copy.refresh(connectionOf(path), false, nullptr));
    ASSERT_TRUE(copy.setReading(5, 500.0, 0.5, 250.0));
    QString why;
    ASSERT_TRUE(copy.store(connectionOf(path), &why)) << why.toStdString();
    EXPECT_TRUE(copy.changedRows().empty());
    {
        // The row of unit 9 changes under the view, and the row of unit 5 takes no more writes.
        Database db;
        ASSERT_TRUE(db.openFile(path, Database::Mode::ReadWrite));
        ASSERT_TRUE(db.exec("UPDATE TankInfo_tbl SET Distance = 900 WHERE DeviceID = 9"));
        ASSERT_TRUE(db.exec("CREATE TRIGGER Stop BEFORE UPDATE ON TankInfo_tbl WHEN NEW.DeviceID = 5 "
                            "BEGIN SELECT RAISE(ABORT, 'row 5 is locked'); END"));
    }
    // Unit 5 read again with the same values, unit 1 with new ones.
    ASSERT_TRUE(copy.setReading(5, 500.0, 0.5, 250.0));
    ASSERT_TRUE(copy.setReading(1, 100.0, 0.25, 50.0));
    EXPECT_EQ(copy.changedRows(), (std::set<int>{1}));
    ASSERT_TRUE(copy.store(connectionOf(path), &why)) << why.toStdString();

    TankTableCopy again;
    ASSERT_TRUE(again.refresh(connectionOf(path), true, nullptr));
    EXPECT_EQ(*again.row(1), (TankTableCopy::Row{1, 1, 0, 0, 100.0, 0.25, 50.0}));
    EXPECT_EQ(*again.row(5), (TankTableCopy::Row{5, 5, 0, 0, 500.0, 0.5, 250.0}));
    EXPECT_EQ((*again.row(9))[TankTableCopy::kDistance], 900.0);
}

// The polling view commits ten times a second. Its connection keeps the journal beside the file
// between ticks, emptied at each commit (a header of zeros, which no reader takes for a
// transaction to roll back), instead of making and deleting it each tick; the file itself keeps
// its rollback journal (not a write-ahead log, which readers over a shared folder could not
// use), and a reader opening it read only gets every committed tick.
TEST(TankTable, ThePollingWriterKeepsAnEmptiedJournalAndTheFileItsRollbackJournal)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KeltavoxInfo.mdb");
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, nullptr));
    TankTableCopy copy;
    ASSERT_TRUE(copy.refresh(connectionOf(path), false, nullptr));
    QString why;
    for (int tick = 1; tick <= 3; ++tick) {
        ASSERT_TRUE(copy.setReading(1, 100.0 * tick, 0.25, 50.0));
        ASSERT_TRUE(copy.store(connectionOf(path), &why)) << why.toStdString();
        QFile journal(path + "-journal");
        ASSERT_TRUE(journal.exists()) << "tick " << tick;
        ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
        EXPECT_EQ(journal.read(28), QByteArray(28, '\0')) << "tick " << tick;

        TankTableCopy reader;
        ASSERT_TRUE(reader.refresh(connectionOf(path), true, nullptr));
        EXPECT_EQ((*reader.row(1))[TankTableCopy::kDistance], 100.0 * tick);
    }
    Database other;
    ASSERT_TRUE(other.openFile(path, Database::Mode::ReadOnly));
    const auto mode = other.query("PRAGMA journal_mode");
    ASSERT_TRUE(mode && !mode->rows.isEmpty());
    EXPECT_EQ(mode->rows.first().value(0).toString().toLower(), "delete");

    // Let go, the journal is left as SQLite leaves it; the next open writes on.
    copy.release();
    ASSERT_TRUE(copy.setReading(1, 7.0, 0.25, 50.0));
    ASSERT_TRUE(copy.store(connectionOf(path), &why)) << why.toStdString();
    TankTableCopy reader;
    ASSERT_TRUE(reader.refresh(connectionOf(path), true, nullptr));
    EXPECT_EQ((*reader.row(1))[TankTableCopy::kDistance], 7.0);
}
