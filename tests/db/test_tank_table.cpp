#include "db/DatabaseFiles.h"
#include "Installed.h"
#include "db/TankTable.h"
#include "platform/system/Database.h"
#include "platform/system/Waiter.h"

#include <QFile>
#include <QTemporaryDir>
#include <vector>

#include <QFileInfo>

#include <sys/syscall.h>
#include <unistd.h>
#include <gtest/gtest.h>

// The files this process syncs while syncedFiles is recorded: SQLite (loaded with Qt's driver)
// calls fsync and fdatasync through the dynamic linker, which finds these first (the test's link
// exports them).
namespace {
bool recordingSyncs = false;
QStringList syncedFiles;

void recordSync(int fd)
{
    if (recordingSyncs)
        syncedFiles << QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}
}  // namespace

extern "C" int fsync(int fd)
{
    recordSync(fd);
    return int(::syscall(SYS_fsync, fd));
}

extern "C" int fdatasync(int fd)
{
    recordSync(fd);
    return int(::syscall(SYS_fdatasync, fd));
}

using namespace vz;
using vz::test::ScopedVirtualClock;

namespace {

// The file change counter of an SQLite file's header: one more for each committed transaction.
quint32 changeCounter(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !file.seek(24))
        return 0;
    const QByteArray b = file.read(4);
    return b.size() == 4 ? quint32(uchar(b[0])) << 24 | quint32(uchar(b[1])) << 16 | quint32(uchar(b[2])) << 8 | uchar(b[3]) : 0;
}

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

// A reading is written when any of its three values changed, each alone included: the material
// alone changes when a unit whose surface stands above its high level gets a new low level.
TEST(TankTable, ARowWithAnyOneValueChangedIsWritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KeltavoxInfo.mdb");
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, nullptr));
    TankTableCopy copy;
    ASSERT_TRUE(copy.refresh(connectionOf(path), false, nullptr));
    struct Case {
        const char* what;
        TankTableCopy::Row::value_type distance, fraction, material;
    };
    const Case cases[] = {
        {"first reading", 400.0, 1.0, 5600.0},
        {"material alone", 400.0, 1.0, 6100.0},
        {"distance alone", 450.0, 1.0, 6100.0},
        {"fraction alone", 450.0, 0.95, 6100.0},
    };
    QString why;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(copy.setReading(7, c.distance, c.fraction, c.material));
        EXPECT_EQ(copy.changedRows(), (std::set<int>{7}));
        ASSERT_TRUE(copy.store(connectionOf(path), &why)) << why.toStdString();
        TankTableCopy reader;
        ASSERT_TRUE(reader.refresh(connectionOf(path), true, nullptr));
        EXPECT_EQ(*reader.row(7), (TankTableCopy::Row{7, 7, 0, 0, c.distance, c.fraction, c.material}));
    }
}

// Each write of the polling view is one transaction of the file's own rollback journal: the
// journal is made, synced and deleted by the commit (a journal kept between commits costs one
// more sync, to empty it), the file stays in rollback mode (not a write-ahead log, which readers
// over a shared folder could not use), and a reader opening it read only gets every write.
TEST(TankTable, EachWriteIsOneRollbackJournalledTransactionThatLeavesNoJournal)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("KeltavoxInfo.mdb");
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, nullptr));
    TankTableCopy copy;
    ASSERT_TRUE(copy.refresh(connectionOf(path), false, nullptr));
    QString why;
    for (int write = 1; write <= 3; ++write) {
        const quint32 before = changeCounter(path);
        ASSERT_TRUE(copy.setReading(1, 100.0 * write, 0.25, 50.0));
        ASSERT_TRUE(copy.setReading(2, 200.0 * write, 0.5, 60.0));
        ASSERT_TRUE(copy.store(connectionOf(path), &why)) << why.toStdString();
        EXPECT_EQ(changeCounter(path), before + 1) << "write " << write;
        EXPECT_FALSE(QFile::exists(path + "-journal")) << "write " << write;

        TankTableCopy reader;
        ASSERT_TRUE(reader.refresh(connectionOf(path), true, nullptr));
        EXPECT_EQ((*reader.row(1))[TankTableCopy::kDistance], 100.0 * write);
        EXPECT_EQ((*reader.row(2))[TankTableCopy::kDistance], 200.0 * write);
    }
    Database other;
    ASSERT_TRUE(other.openFile(path, Database::Mode::ReadOnly));
    const auto mode = other.query("PRAGMA journal_mode");
    ASSERT_TRUE(mode && !mode->rows.isEmpty());
    EXPECT_EQ(mode->rows.first().value(0).toString().toLower(), "delete");

    // Let go, the next write opens the file again and writes on.
    copy.release();
    ASSERT_TRUE(copy.setReading(1, 7.0, 0.25, 50.0));
    ASSERT_TRUE(copy.store(connectionOf(path), &why)) << why.toStdString();
    TankTableCopy reader;
    ASSERT_TRUE(reader.refresh(connectionOf(path), true, nullptr));
    EXPECT_EQ((*reader.row(1))[TankTableCopy::kDistance], 7.0);
}

// The polling view ticks up to ten times a second, and every commit syncs the disk several
// times: its writes are at least half a second apart. A tick's changes that are not written yet
// stay in the copy and go with the next write; none is lost, and a tick that changed nothing
// writes nothing even when a write is due.
TEST(TankTable, ThePollingViewWritesAtMostTwiceASecondAndKeepsWhatWaits)
{
    ScopedVirtualClock clock;
    QTemporaryDir dir;
    const QString path = dir.filePath("KeltavoxInfo.mdb");
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, nullptr));
    TankTableCopy copy;
    ASSERT_TRUE(copy.refresh(connectionOf(path), false, nullptr));
    const quint32 start = changeCounter(path);
    auto shownInFile = [&] {
        TankTableCopy reader;
        EXPECT_TRUE(reader.refresh(connectionOf(path), true, nullptr));
        return (*reader.row(3))[TankTableCopy::kDistance];
    };
    QString why;
    // Ticks at 0, 100, ... 1100 ms, each with a new reading of unit 3.
    std::vector<double> written;
    for (int tick = 0; tick < 12; ++tick) {
        ASSERT_TRUE(copy.setReading(3, 1000.0 + tick, 0.5, 10.0));
        const quint32 before = changeCounter(path);
        ASSERT_TRUE(copy.storeWhenDue(connectionOf(path), &why)) << why.toStdString();
        if (changeCounter(path) != before)
            written.push_back(shownInFile());
        EXPECT_LE(changeCounter(path), before + 1) << "one transaction a tick at most";
        WaitMs(100);
    }
    EXPECT_EQ(written, (std::vector<double>{1000.0, 1005.0, 1010.0}));
    EXPECT_EQ(changeCounter(path), start + 3);
    // The last tick's reading waits; the view writes it as it stops polling.
    EXPECT_TRUE(copy.hasPending());
    EXPECT_EQ(shownInFile(), 1010.0);
    ASSERT_TRUE(copy.store(connectionOf(path), &why)) << why.toStdString();
    EXPECT_EQ(shownInFile(), 1011.0);
    EXPECT_FALSE(copy.hasPending());

    // A due tick with the same readings writes nothing.
    WaitMs(1000);
    ASSERT_TRUE(copy.setReading(3, 1011.0, 0.5, 10.0));
    const quint32 before = changeCounter(path);
    ASSERT_TRUE(copy.storeWhenDue(connectionOf(path), &why));
    EXPECT_EQ(changeCounter(path), before);
}

// What keeps the file whole at a power cut: a write syncs the journal (its pages, the folder
// that holds it, its header) before it touches the file, and the file before the journal is
// deleted, which ends the write. No more: a journal kept between writes would be synced once
// more to empty it, and a sync skipped (synchronous NORMAL or OFF, a write-ahead log) leaves a
// power cut free to damage the file or its order.
TEST(TankTable, AWriteSyncsTheJournalAndItsFolderBeforeTheFileAndTheFileBeforeTheEnd)
{
    QTemporaryDir dir;
    const QString path = QFileInfo(dir.filePath("KeltavoxInfo.mdb")).absoluteFilePath();
    ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(path, nullptr));
    TankTableCopy copy;
    ASSERT_TRUE(copy.refresh(connectionOf(path), false, nullptr));
    QString why;
    for (int write = 1; write <= 2; ++write) {
        SCOPED_TRACE(write);
        for (int id = 1; id <= TankTableCopy::kMaxAddress; ++id)
            ASSERT_TRUE(copy.setReading(id, 10.0 * write + id, 0.5, 1.0));
        syncedFiles.clear();
        recordingSyncs = true;
        const bool stored = copy.store(connectionOf(path), &why);
        recordingSyncs = false;
        ASSERT_TRUE(stored) << why.toStdString();
        const QString folder = QFileInfo(path).canonicalPath();
        const QString file = QFileInfo(path).canonicalFilePath();
        EXPECT_EQ(syncedFiles.join(" | ").toStdString(),
                  QStringList({file + "-journal", folder, file + "-journal", file}).join(" | ").toStdString());
    }
}
