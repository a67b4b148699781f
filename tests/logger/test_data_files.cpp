// The probe logger's data files with a fixed clock and folder: names, start lines and headers,
// the merging row writer with its queues and flush, the companion rows, and the roll-over at
// 65534 counted lines against golden files.

#include "TestPaths.h"
#include "LoggerTestSupport.h"

#include "logger/ProbeDataFiles.h"

#include <QDir>
#include <QFileInfo>

using namespace vz;
using namespace vz::logger;
using namespace vz::test;

namespace {

QByteArray goldenFile(const char* name)
{
    return readAll(vzTestPath(VZ_LOGGER_GOLDEN_DIR "/") + QString::fromLatin1(name));
}

QStringList lines(const QString& path)
{
    QStringList l = QString::fromUtf8(readAll(path)).split(QStringLiteral("\r\n"));
    if (!l.isEmpty() && l.last().isEmpty())
        l.removeLast();
    return l;
}

struct DataFiles : ::testing::Test {
    ScopedStatus status;
    QTemporaryDir dir;
    LoggerValues values;
    SampleReports reports;
    QString txtMsg;
    ProbeDataFiles files{values, reports, txtMsg};
    QDateTime clock{QDate(2026, 12, 13), QTime(10, 20, 30)};

    void SetUp() override
    {
        files.folder = dir.path();
        files.now = [this] { return clock; };
    }
    // A live record of probe p (0..3) in its next slot, its values marked by tag.
    void queueLive(int p, const QString& tag)
    {
        auto& q = files.rowQueue[size_t(p)][size_t(files.queueCount[size_t(p)])];
        q[0] = QStringLiteral("0%1,%2,").arg(p + 1).arg(tag);
        q[1] = QStringLiteral("raw,");
        q[2] = QStringLiteral("%1,%2r,").arg(p + 1).arg(tag);
        q[3] = QStringLiteral("0%1, %2, ").arg(p + 1).arg(tag);
        files.writeProbeRow(true, false);
    }
};

const QString kSettings = QStringLiteral("25,0.02,2,5,4,10,,");

} // namespace

TEST_F(DataFiles, LiveFileStartLineHeaderAndRowsWithDateAndTime)
{
    ASSERT_TRUE(files.openDataFiles(true, true)) << files.lastError().toStdString();
    const QString path = dir.filePath("RedurLog_261213_102030.csv");
    EXPECT_EQ(files.primaryPath(), path);
    EXPECT_EQ(txtMsg, "Start logging from 13/12/2026 10:20:30");
    files.probeCount = 1;
    clock = clock.addSecs(5);
    queueLive(1, "a");
    const QStringList l = lines(path);
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[0], "13/12/2026 10:20:30 : Start logging data in #1 file.PNII Version is 1.0.1");
    EXPECT_EQ(l[1], LiveHeaderLine());
    EXPECT_EQ(l[2], "1,13/12/2026,10:20:35, " + QString(15, ',') + "02,a," + QString(30, ',') + kSettings
                        + QString(34, ',') + "2,ar," + QString(68, ','));
    EXPECT_EQ(txtMsg.left(txtMsg.indexOf("\r\n")), "10:20:35, 02, a,  ,13/12/26");
    EXPECT_TRUE(readAll(path).endsWith("\r\n"));
    EXPECT_EQ(LiveHeaderLine().split(',').size() - 1, 3 + 4 * 15 + 7 + 4 * 34);
    EXPECT_EQ(SdHeaderLine().split(',').size() - 1, 1 + 4 * 20 + 7 + 4 * 15);
}

TEST_F(DataFiles, SdPairNamesCarryTheCleanedModemNumberAndTheCompanionHeader)
{
    files.blReadViaLink = true;
    files.gsModemNo = QStringLiteral("../07 A_b-9\\x");
    values.bIsTestPhase = true;
    ASSERT_TRUE(files.openDataFiles(true, false));
    EXPECT_EQ(files.primaryPath(), dir.filePath("SDCardData_261213_102030_MN07A_b-9x.csv"));
    EXPECT_EQ(files.companionPath(), dir.filePath("RedurData_261213_102030_MN07A_b-9x.csv"));
    EXPECT_EQ(lines(files.companionPath()),
              QStringList({"Date,Time,Type,H#1,H#1Damped,H#2,H#2Damped,H#3,H#3Damped,H#4,H#4Damped,"}));
    EXPECT_EQ(lines(files.primaryPath()).value(1), SdHeaderLine());
    EXPECT_EQ(CompanionHeaderLine(false), "Date,Time,Type,H#1,H#2,H#3,H#4,");

    // A folder that does not exist: the failure names the file.
    ProbeDataFiles other{values, reports, txtMsg};
    other.folder = dir.filePath("no/such");
    other.now = files.now;
    EXPECT_FALSE(other.openDataFiles(true, true));
    EXPECT_TRUE(other.lastError().startsWith("Cannot open data file ")) << other.lastError().toStdString();
    EXPECT_TRUE(other.lastError().contains("RedurLog_261213_102030.csv"));
}

TEST_F(DataFiles, RowsWaitForEveryProbeAndASilentProbeFlushesFiftyRows)
{
    ASSERT_TRUE(files.openDataFiles(true, true));
    const QString path = files.primaryPath();
    // One probe: each record is its own row at once.
    files.probeCount = 1;
    queueLive(0, "a");
    EXPECT_EQ(lines(path).size(), 3);
    // A second probe appears: rows wait until both have a record.
    files.probeCount = 2;
    queueLive(0, "b");
    EXPECT_EQ(lines(path).size(), 3);
    EXPECT_EQ(files.queueCount[0], 1);
    queueLive(1, "c");
    ASSERT_EQ(lines(path).size(), 4);
    EXPECT_TRUE(lines(path)[3].contains(", 01,b,02,c," + QString(30, ',') + kSettings)) << lines(path)[3].toStdString();
    EXPECT_EQ(files.queueCount, (std::array<int16_t, 4>{0, 0, 0, 0}));

    // A third probe seen once, then silent: the queues of probes 1 and 2 grow until probe 1's
    // count reaches slot 49; the next record writes every queued row.
    files.probeCount = 3;
    for (int i = 0; i < 48; ++i) {
        queueLive(0, QStringLiteral("p%1").arg(i));
        queueLive(1, QStringLiteral("q%1").arg(i));
    }
    queueLive(0, "p48");
    EXPECT_EQ(lines(path).size(), 4);
    EXPECT_EQ(files.queueCount[0], 49);
    queueLive(1, "q48");
    QStringList l = lines(path);
    ASSERT_EQ(l.size(), 4 + 49);
    for (int i = 0; i < 49; ++i) {
        EXPECT_TRUE(l[4 + i].contains(QStringLiteral("01,p%1,02,q%1,").arg(i) + QString(30, ',') + kSettings))
            << l[4 + i].toStdString();
        EXPECT_TRUE(l[4 + i].startsWith(QString::number(3 + i) + ",13/12/2026,10:20:30, "));
    }
    EXPECT_EQ(files.queueCount, (std::array<int16_t, 4>{0, 0, 0, 0}));
    EXPECT_TRUE(txtMsg.startsWith("10:20:30, 01, p48,  02, q48,  ,13/12/26\r\n")) << txtMsg.left(80).toStdString();

    // The capture's end writes what is queued, with empty date and time; an empty flush writes nothing.
    queueLive(1, "last");
    files.writeProbeRow(true, true);
    l = lines(path);
    ASSERT_EQ(l.size(), 54);
    EXPECT_EQ(l[53].left(l[53].indexOf(QString(15, ',') + "02,last")), "52,,, ");
    const QString before = txtMsg;
    files.writeProbeRow(true, true);
    EXPECT_EQ(lines(path).size(), 54);
    EXPECT_EQ(txtMsg, before);
}

TEST_F(DataFiles, CompanionRowsNeedEveryCountedProbe)
{
    ASSERT_TRUE(files.openDataFiles(true, false));
    files.wrDemoData(); // no sample table yet: nothing
    EXPECT_EQ(lines(files.companionPath()).size(), 1);
    reports.setRptData();
    reports.reportClass = 2;
    files.testStartTime = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    files.probeCount = 2;
    reports.samples(0, 5, 0) = 812.6;
    reports.samples(1, 5, 0) = 700.4;
    reports.samples(0, 5, 1) = 813; // probe 2 missing at index 1: no line
    reports.samples(0, 5, 60) = 1;  // beyond index 49: never written
    files.wrDemoData();
    values.bIsTestPhase = true;
    reports.samples(0, 8, 0) = 810.123456;
    files.wrDemoData();
    EXPECT_EQ(lines(files.companionPath()),
              QStringList({CompanionHeaderLine(false), "02/01/2026,03:04:05,2.25% Mixed RW,813,700,,,",
                           "02/01/2026,03:04:05,2.25% Mixed RW,812.60000,810.12346,700.40000,0.00000,,,,,"}));
}

// The 65534th counted line ends the first file; the second file has its own start line (#2,
// no version) and header; an SD capture goes on in an SD file; the line count is injected.
TEST_F(DataFiles, RollOverAtMultiplesOf65534MatchesTheGoldenFiles)
{
    ASSERT_TRUE(files.openDataFiles(true, true));
    files.dataLineCount = 65532;
    clock = clock.addSecs(1);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(files.writeDataLine(QStringLiteral("line %1").arg(i), true)) << files.lastError().toStdString();
    EXPECT_EQ(files.dataFileCount, 2);
    EXPECT_EQ(files.dataLineCount, 65536);
    EXPECT_EQ(readAll(dir.filePath("RedurLog_261213_102030.csv")), goldenFile("rollover-live-1.csv"));
    EXPECT_EQ(readAll(dir.filePath("RedurLog_261213_102031.csv")), goldenFile("rollover-live-2.csv"));

    // SD: the next file is an SD file with the SD header; the companion stays. A roll-over in
    // the same second as its file's start does not append to that file.
    files.closePrimaryDataFile();
    files.dataFileCount = 0;
    files.dataLineCount = 0;
    ASSERT_TRUE(files.openDataFiles(true, false));
    const QString companion = files.companionPath();
    files.dataLineCount = 2 * kRollOverLines - 1;
    ASSERT_TRUE(files.writeDataLine(QStringLiteral("sd line"), false));
    EXPECT_EQ(files.companionPath(), companion);
    EXPECT_EQ(files.primaryPath(), dir.filePath("SDCardData_261213_102031_2.csv"));
    EXPECT_EQ(lines(files.primaryPath()),
              QStringList({"13/12/2026 10:20:31 : Start logging data in #2 file.", SdHeaderLine()}));
    EXPECT_EQ(lines(dir.filePath("SDCardData_261213_102031.csv")).last(), "sd line");
}
