// The sample types, the averaging of a test's samples into the report table, the limits of the
// tables, and the report files against golden files.

#include "TestPaths.h"
#include "LoggerTestSupport.h"

#include "logger/SampleReports.h"

#include <QDir>
#include <QFileInfo>

using namespace vz;
using namespace vz::logger;
using namespace vz::test;

namespace {

QByteArray golden(const char* name)
{
    return readAll(vzTestPath(VZ_LOGGER_GOLDEN_DIR "/") + QString::fromLatin1(name));
}

// A sample whose report columns (sample columns 3 to 8) hold base, base + 1, ... base + 5.
std::array<double, kSampleColumns> sample(double base)
{
    return {0, 1, 0, base, base + 1, base + 2, base + 3, base + 4, base + 5};
}

struct SampleReportsTest : ::testing::Test {
    ScopedStatus status;
    SampleReports r;
};

} // namespace

TEST(SampleTypes, TextsOfEveryType)
{
    const QStringList expected = {"Recycle Water",  "Portable Water", "2.25% Mixed RW", "4.50% Mixed RW",
                                  "6.75% Mixed RW", "9.00% Mixed RW", "11.25% Mixed RW", "Not Sure",
                                  "Deleted Sample"};
    for (int16_t t = 0; t <= 8; ++t)
        EXPECT_EQ(getSampleType(t), expected[t]) << t;
    EXPECT_EQ(getSampleType(-1), "");
    EXPECT_EQ(getSampleType(9), "");
}

TEST_F(SampleReportsTest, AveragesGoUnderTheReportTypeAndATakenCellMovesToTheNextRow)
{
    EXPECT_FALSE(r.samplesExist());
    EXPECT_FALSE(r.addSample(0, sample(1))); // no table before the first series starts
    r.setRptData();
    ASSERT_TRUE(r.samplesExist());
    r.reportClass = 0;
    ASSERT_TRUE(r.addSample(0, sample(100)));
    ASSERT_TRUE(r.addSample(0, sample(200)));
    r.rptValues(1, 0, 0, 0) = 55; // probe 2 has no samples: its cell stays
    r.setRptData();
    for (int c = 0; c < kReportColumns; ++c)
        EXPECT_DOUBLE_EQ(r.rptValues(0, c, 0, 0), 150 + c) << c;
    EXPECT_EQ(r.rptValues(1, 0, 0, 0), 55);
    EXPECT_EQ(r.sampleCount[0], 0);
    EXPECT_EQ(r.samples(0, 3, 0), 0);

    // The same type again in the probe's row: the averages go to the next row.
    ASSERT_TRUE(r.addSample(0, sample(10)));
    r.setRptData();
    EXPECT_EQ(r.rptRow[0], 1);
    EXPECT_DOUBLE_EQ(r.rptValues(0, 0, 0, 1), 10);
    // Another type in that row finds its cell free (0 or less counts as free).
    r.reportClass = 1;
    r.rptValues(0, 0, 1, 1) = -3;
    ASSERT_TRUE(r.addSample(0, sample(20)));
    r.setRptData();
    EXPECT_EQ(r.rptRow[0], 1);
    EXPECT_DOUBLE_EQ(r.rptValues(0, 0, 1, 1), 20);
    // No report type: the samples are cleared and nothing is stored.
    r.reportClass = -1;
    ASSERT_TRUE(r.addSample(0, sample(30)));
    r.setRptData();
    EXPECT_EQ(r.sampleCount[0], 0);
    EXPECT_DOUBLE_EQ(r.rptValues(0, 0, 1, 1), 20);
    EXPECT_TRUE(status.history(kPanelStatus).isEmpty());
}

TEST_F(SampleReportsTest, BeyondTheTablesNothingIsStoredAndTheStatusSaysSo)
{
    r.setRptData();
    r.reportClass = 2;
    for (int n = 0; n < kSampleSlots; ++n)
        ASSERT_TRUE(r.addSample(3, sample(1000)));
    EXPECT_FALSE(r.addSample(3, sample(1)));
    EXPECT_EQ(r.sampleCount[3], kSampleSlots);
    EXPECT_EQ(status.panelText(kPanelStatus), "Probe 4 has more than 201 samples in this test; the rest are not averaged.");
    r.setRptData();
    EXPECT_DOUBLE_EQ(r.rptValues(3, 0, 2, 0), 1000); // the average of what was stored

    // Row 999 taken: the next test has no row left.
    r.rptRow[3] = 999;
    r.rptValues(3, 0, 2, 999) = 5;
    ASSERT_TRUE(r.addSample(3, sample(7)));
    r.setRptData();
    EXPECT_EQ(status.panelText(kPanelStatus), "setRptDataErr : Subscript out of range");
    EXPECT_EQ(r.rptRow[3], 999);
    EXPECT_EQ(r.rptValues(3, 0, 2, 999), 5);
    EXPECT_EQ(r.sampleCount[3], 0);

    r.resetReports();
    EXPECT_EQ(r.rptValues(3, 0, 2, 999), 0);
    EXPECT_EQ(r.rptInfo(3, 999).row, -1);
    EXPECT_EQ(r.rptRow[3], 0);
}

// Probe 1 has tests in rows 0 and 1, probe 3 only in row 1 (rows without a heading of their
// own), probe 2 none; column 2 of the averages; types 0 to 5 printed, 6 not.
TEST_F(SampleReportsTest, ReportFilesMatchTheirGoldenFiles)
{
    const QDateTime start(QDate(2026, 3, 9), QTime(8, 5, 7));
    r.rptInfo(0, 0) = {0, start, 21.5};
    r.rptInfo(0, 1) = {1, start.addSecs(3600), 22};
    r.rptInfo(2, 1) = {1, start.addSecs(7200), 19.25};
    for (int t = 0; t <= 6; ++t) {
        r.rptValues(0, 2, t, 0) = 800 + t * 10.5;
        r.rptValues(0, 2, t, 1) = 700 + t;
        r.rptValues(2, 2, t, 1) = t == 1 ? 1.0 / 3 : 0;
    }
    r.rptValues(0, 0, 0, 0) = 999; // another column: not in this report

    QTemporaryDir dir;
    const QDateTime now(QDate(2026, 12, 13), QTime(9, 8, 7));
    QString error;
    ASSERT_TRUE(r.wrReports(2, 2, dir.path(), now, &error)) << error.toStdString();
    EXPECT_EQ(readAll(dir.filePath("Report_261213_090807.csv")), golden("report.csv"));
    EXPECT_EQ(readAll(dir.filePath("DailyReport_261213_090807.csv")), golden("daily-report.csv"));

    // Only the report; a second report in the same second appends.
    ASSERT_TRUE(r.wrReports(0, 2, dir.path(), now, &error));
    EXPECT_EQ(readAll(dir.filePath("Report_261213_090807.csv")), golden("report.csv") + golden("report.csv"));
    EXPECT_EQ(readAll(dir.filePath("DailyReport_261213_090807.csv")), golden("daily-report.csv"));

    // A folder that cannot be written: the reason names the file.
    EXPECT_FALSE(r.wrReports(1, 2, dir.filePath("missing/folder"), now, &error));
    EXPECT_TRUE(error.contains("DailyReport_261213_090807.csv")) << error.toStdString();
}
