// Stored echo maps: the header and its detail rows in the Info database, all or nothing, under
// the header's own key; the tables made in an Info database that lacks them; the header's
// settings from the parameter table; the detail values. Against real Info database files.

#include "Installed.h"

#include "core/ConnectionString.h"
#include "core/ShellState.h"
#include "db/DatabaseFiles.h"
#include "diagnostics/MapStore.h"
#include "params/ParamTable.h"
#include "platform/system/Database.h"
#include "shell/ProgressBarView.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vz;

namespace {

struct RecordingProgress final : ProgressBarView {
    QStringList calls;
    void showProgressBar(int value, int max) override { calls << QStringLiteral("show %1/%2").arg(value).arg(max); }
    void setProgressValue(int value) override { calls << QStringLiteral("value %1").arg(value); }
    void hideProgressBar() override { calls << QStringLiteral("hide"); }
};

// A row's values as texts (NULL as the empty text), whatever types the driver gave them.
QStringList texts(const QVariantList& row)
{
    QStringList out;
    for (const QVariant& v : row)
        out << (v.isNull() ? QString() : v.toString());
    return out;
}

struct MapStoreTest : ::testing::Test {
    QTemporaryDir dir;
    test::ScopedStatus status;

    QString infoPath() const { return dir.filePath(DatabaseFileName(QStringLiteral("Info"))); }

    void SetUp() override
    {
        ShellState::reset();
        shell().gsInfoDir = dir.path();
        QString why;
        ASSERT_TRUE(DatabaseFiles::ensureInfoDatabase(infoPath(), &why)) << why.toStdString();
    }
    void TearDown() override { ShellState::reset(); }

    static StoredMap twoEchoMap(const QString& memo)
    {
        StoredMap m;
        m.when = QDateTime(QDate(2026, 12, 13), QTime(1, 2, 3));
        m.CustomerId = 1;
        m.siteId = 1;
        m.DeviceID = 1.0;
        m.DeviceNo = QStringLiteral("02");
        m.settings.MapGain = 40.0;
        m.Memo = memo;
        m.details = MapDetailRows({{2000, 2100, 0x0366, 300, 2400}, {5000, 5200, 512, 150, 5600}}, 7.5, 102.4);
        return m;
    }

    std::optional<ResultSet> select(const QString& sql)
    {
        Database db;
        if (!db.openFile(infoPath(), Database::Mode::ReadOnly))
            return std::nullopt;
        return db.query(sql);
    }
    int count(const QString& table)
    {
        const auto r = select(QStringLiteral("SELECT count(*) FROM %1").arg(table));
        return r ? r->rows[0][0].toInt() : -1;
    }
};

TEST_F(MapStoreTest, HeaderAndDetailsGoUnderTheNewRowsOwnKey)
{
    RecordingProgress progress;
    const MapStoreResult first = SaveCurrentMap(twoEchoMap(QStringLiteral("north wall")), &progress);
    ASSERT_TRUE(first.stored) << first.errorText.toStdString();
    EXPECT_EQ(status.history(1), (QStringList{QStringLiteral("Getting Map Data, please wait ..."), QString()}));
    EXPECT_EQ(progress.calls, (QStringList{QStringLiteral("show 10/100"), QStringLiteral("value 0"), QStringLiteral("hide")}));

    // A row with a higher key that some other writer left must not take the next map's details.
    {
        Database db;
        ASSERT_TRUE(db.openFile(infoPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(db.exec(QStringLiteral("INSERT INTO MapData_tbl (MapDataId, Memo) VALUES (?, ?)"), {900, QStringLiteral("foreign")}));
        ASSERT_TRUE(db.exec(QStringLiteral("DELETE FROM MapData_tbl WHERE MapDataId = ?"), {900}));
    }
    const MapStoreResult second = MapStore::store(GetConnectionString(QStringLiteral("Info")), twoEchoMap(QString()));
    ASSERT_TRUE(second.stored);
    EXPECT_GT(second.MapDataId, first.MapDataId);

    const auto header = select(QStringLiteral("SELECT MapDataId, DateTime, CustomerId, siteId, DeviceID, DeviceNo, MapGain, "
                                              "recovermax, NoOfEchoes, Memo, \"Delete\" FROM MapData_tbl ORDER BY MapDataId"));
    ASSERT_TRUE(header);
    ASSERT_EQ(header->rows.size(), 2);
    EXPECT_EQ(texts(header->rows[0]), (QStringList{QString::number(first.MapDataId), "2026-12-13 01:02:03", "1", "1",
                                                   "1", "02", "40", "", "2", "north wall", "0"}));
    EXPECT_EQ(header->rows[1][0].toInt(), second.MapDataId);

    const auto details = select(QStringLiteral("SELECT MapDataId, mapechono, startdist, EndDist, gain, size, Peak "
                                               "FROM MapDataDetail_tbl ORDER BY MapDataDetailId"));
    ASSERT_TRUE(details);
    ASSERT_EQ(details->rows.size(), 4);
    const QString key = QString::number(first.MapDataId);
    EXPECT_EQ(texts(details->rows[0]), (QStringList{key, "1", "2", "2.4", "40", "8.49609375", "2.1"}));
    EXPECT_EQ(texts(details->rows[1]), (QStringList{key, "2", "5", "5.6", "20", "5", "5.2"}));
    EXPECT_EQ(details->rows[2][0].toInt(), second.MapDataId);
    EXPECT_EQ(details->rows[3][0].toInt(), second.MapDataId);
}

TEST_F(MapStoreTest, AMapWithoutEchoesIsAHeaderAlone)
{
    StoredMap m = twoEchoMap(QString());
    m.details.clear();
    ASSERT_TRUE(SaveCurrentMap(m, nullptr).stored);
    EXPECT_EQ(count(QStringLiteral("MapData_tbl")), 1);
    EXPECT_EQ(count(QStringLiteral("MapDataDetail_tbl")), 0);
}

TEST_F(MapStoreTest, AnInfoDatabaseWithoutTheTablesGetsThem)
{
    {
        Database db;
        ASSERT_TRUE(db.openFile(infoPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE MapDataDetail_tbl")));
        ASSERT_TRUE(db.exec(QStringLiteral("DROP TABLE MapData_tbl")));
    }
    ASSERT_TRUE(SaveCurrentMap(twoEchoMap(QString()), nullptr).stored);
    EXPECT_EQ(count(QStringLiteral("MapData_tbl")), 1);
    EXPECT_EQ(count(QStringLiteral("MapDataDetail_tbl")), 2);
}

// A memo is a bound value: quotes and SQL in it are stored as typed.
TEST_F(MapStoreTest, TheMemoIsStoredAsTyped)
{
    const QString memo = QStringLiteral("it's '); DROP TABLE MapData_tbl; --");
    ASSERT_TRUE(SaveCurrentMap(twoEchoMap(memo), nullptr).stored);
    const auto r = select(QStringLiteral("SELECT Memo FROM MapData_tbl"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->rows[0][0].toString(), memo);
}

TEST_F(MapStoreTest, AFailureStoresNothingAndSaysSo)
{
    // A detail insert that fails half-way: the header and the first detail go too.
    {
        Database db;
        ASSERT_TRUE(db.openFile(infoPath(), Database::Mode::ReadWrite));
        ASSERT_TRUE(db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON MapDataDetail_tbl "
                                           "WHEN NEW.mapechono = 2 BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    }
    RecordingProgress progress;
    const MapStoreResult r = SaveCurrentMap(twoEchoMap(QString()), &progress);
    EXPECT_FALSE(r.stored);
    EXPECT_EQ(count(QStringLiteral("MapData_tbl")), 0);
    EXPECT_EQ(count(QStringLiteral("MapDataDetail_tbl")), 0);
    ASSERT_EQ(status.history(1).size(), 2);
    EXPECT_TRUE(status.history(1)[1].startsWith(QStringLiteral("The map was not stored: "))) << status.history(1)[1].toStdString();
    EXPECT_EQ(progress.calls.last(), QStringLiteral("hide"));
}

TEST_F(MapStoreTest, AMissingOrReadOnlyDatabaseStoresNothing)
{
    QFile::setPermissions(infoPath(), QFileDevice::ReadOwner);
    // A superuser writes whatever the permissions say: the read-only case needs an ordinary user.
    if (!QFileInfo(infoPath()).isWritable()) {
        EXPECT_FALSE(SaveCurrentMap(twoEchoMap(QString()), nullptr).stored);
        EXPECT_TRUE(status.history(1).last().startsWith(QStringLiteral("The map was not stored: ")));
        EXPECT_EQ(count(QStringLiteral("MapData_tbl")), 0);
    }
    QFile::setPermissions(infoPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    ASSERT_TRUE(QFile::remove(infoPath()));
    const MapStoreResult missing = SaveCurrentMap(twoEchoMap(QString()), nullptr);
    EXPECT_FALSE(missing.stored);
    EXPECT_FALSE(QFile::exists(infoPath()));
    EXPECT_EQ(status.history(1).last(), QStringLiteral("The map was not stored: The database file %1 was not found.").arg(infoPath()));
}

// The header's settings: working value over resolution; unread counts as 0; no resolution
// leaves the column empty.
TEST(MapSettings, QuotientOfWorkingValueAndResolution)
{
    ParamTable t;
    t.set(2, 0, ParamColumn::resolution, 10);
    t.set(2, 0, ParamColumn::WorkingValue, 405);
    t.set(5, 15, ParamColumn::resolution, 100);  // never read
    t.set(5, 16, ParamColumn::resolution, 0);
    t.set(5, 16, ParamColumn::WorkingValue, 7);
    const MapSettings s = MapSettingsFrom(t);
    EXPECT_EQ(s.MapGain, QVariant(40.5));
    EXPECT_EQ(s.recovermax, QVariant(0.0));
    EXPECT_TRUE(s.Slope.isNull());
    EXPECT_TRUE(s.SlopeInc.isNull());
}

// Feet: a mapped start of 6562 (2000 mm in feet) is stored as 6.562.
TEST(MapDetailRows, ValuesAreTheirShortestTextForm)
{
    const QList<MapDetailRow> rows = MapDetailRows({{6562, 6890, 1024, 100, 7218}}, 2.55, 102);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0], (MapDetailRow{1, 6.562, 7.218, 39.2156862745098, 10.0392156862745, 6.89}));
}

}  // namespace

// The map grid's listing: it stops at a large size word or at the MapUsed distance, passes
// over implausible starts, and limits the end.
TEST(ListedMapEchoes, StopsPassesOverAndLimits)
{
    const QList<MapEchoRecord> records{
        {500, 560, 180, 150, 640}, {0, 0, 0, 0, 0}, {2500, 2600, 90, 180, 3400},
        {3000, 3100, 70, 195, 3200}, {800, 900, 60, 200, 950}};
    const QList<ListedMapEcho> listed = ListedMapEchoes(records, 5, 3000, 1.0);
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0], (ListedMapEcho{0, records[0], 640}));
    EXPECT_EQ(listed[1], (ListedMapEcho{2, records[2], 3000}));
    // The stored rows are the listed ones, the end not limited.
    const QList<MapDetailRow> rows = ListedMapDetailRows(listed, 7.5, 102.4);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].mapechono, 2);
    EXPECT_EQ(rows[1].startdist, 2.5);
    EXPECT_EQ(rows[1].EndDist, 3.4);

    EXPECT_TRUE(ListedMapEchoes(records, 5, -1, 1.0).isEmpty());
    EXPECT_EQ(ListedMapEchoes(records, 5, 3000, 1.0).size(), ListedMapEchoes(records, 3, 3000, 1.0).size());
    EXPECT_EQ(ListedMapEchoes({{600, 700, 256, 10, 800}, {500, 560, 180, 150, 640}}, 2, 3000, 1.0).size(), 0);
}
