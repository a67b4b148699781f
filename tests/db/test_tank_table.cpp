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
    ASSERT_TRUE(copy.setReading(1, 1.0, 0.0, 0.0));
    EXPECT_FALSE(copy.store(connectionOf(path), &why));
    EXPECT_TRUE(why.contains("row 200 is locked")) << why.toStdString();
    ASSERT_TRUE(again.refresh(connectionOf(path), true, nullptr));
    EXPECT_EQ((*again.row(1))[TankTableCopy::kDistance], 1234.5);
}
