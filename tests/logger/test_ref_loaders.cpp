// Loading the reference point tables from the Data database: the shipped tables, a missing
// probe table, an empty one, rows out of order, and a missing database.

#include "TestPaths.h"
#include "LoggerTestSupport.h"

#include "logger/ProbeLogger.h"
#include "logger/RefPointLoaders.h"

#include <QDir>

using namespace vz;
using namespace vz::logger;
using namespace vz::test;

namespace {

struct RefLoaders : LoggerFixture {
    // A Data database in the start folder with the given probe tables (suffixes) and rows.
    void makeData(const QList<int>& probes, const QList<RefRow>& rows, bool flow = true)
    {
        Database db;
        ASSERT_TRUE(db.openFile(dataPath(), Database::Mode::ReadWrite, true)) << db.errorText().toStdString();
        QStringList tables;
        for (const int p : probes)
            tables << ProbeRefTableName(p);
        tables << QString::fromLatin1(kRefUsTable);
        for (const QString& t : tables) {
            ASSERT_TRUE(db.exec(QString("CREATE TABLE %1 (ID INTEGER, Voltage DOUBLE, uS DOUBLE)").arg(t)));
            for (const RefRow& r : rows)
                ASSERT_TRUE(db.exec(QString("INSERT INTO %1 VALUES (?, ?, ?)").arg(t), {r[0], r[1], r[2]}));
        }
        if (flow) {
            ASSERT_TRUE(db.exec("CREATE TABLE Redur_Freq_v_Flow_tbl (ID INTEGER, Freq DOUBLE, Flow DOUBLE)"));
            ASSERT_TRUE(db.exec("INSERT INTO Redur_Freq_v_Flow_tbl VALUES (1, 1.2, 30), (2, 0.6, 2)"));
        }
    }
};

} // namespace

TEST_F(RefLoaders, AMissingProbeTableIsReportedAndTheOthersStillLoad)
{
    // Rows stored out of order come back by ascending voltage.
    ASSERT_NO_FATAL_FAILURE(makeData({1, 2, 4}, {{2, 1, 1000}, {1, 0.5, 400}}));
    ReferenceTables t;
    std::vector<QString> texts;
    for (int probe = 1; probe <= 4; ++probe) {
        const bool ok = loadProbeRefUsPoints(t, probe);
        EXPECT_EQ(ok, probe != 3) << probe;
        if (!ok)
            texts.push_back(status.panelText(1));
    }
    EXPECT_TRUE(loadRefFlowPoints(t));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_TRUE(texts[0].startsWith("Retrieving of reference uS points failed.\r\n")) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains("Redur_Vol_v_uS_tbl_03")) << texts[0].toStdString();
    EXPECT_TRUE(t.refUsPts3().empty());
    for (const int p : {0, 1, 3})
        EXPECT_EQ(t.refUsProbe[size_t(p)], (RefTable{{1, 0.5, 400}, {2, 1, 1000}})) << p;
    EXPECT_EQ(t.refFlowPts, (RefTable{{2, 0.6, 2}, {1, 1.2, 30}}));
    // Successful loads write no text: the probe-3 failure stays on the panel.
    EXPECT_EQ(status.panelText(1), texts[0]);

    // The window's Load does the same and goes on; a sample of probe 3 fails with a text.
    ProbeLogger logger(store);
    logger.Form_Load(QRect(0, 0, 11475, 2000), QDateTime::currentDateTime());
    EXPECT_EQ(status.panelText(1), texts[0]);
    EXPECT_EQ(logger.tables.refUsPts4().size(), 2u);
    ProbeSample s;
    s.raw = {1200, 1000, 900, 600, 2150, 7373, 4095};
    EXPECT_EQ(ConvertSample(s, 3, logger.tables, logger.settings.values), QStringList{"uS : Subscript out of range"});
}

TEST_F(RefLoaders, EmptyTablesAndMissingDatabases)
{
    ASSERT_NO_FATAL_FAILURE(makeData({1, 2}, {}, false));
    ReferenceTables t;
    t.refUsPts2() = {{9, 9, 9}};
    EXPECT_FALSE(loadProbeRefUsPoints(t, 2));
    EXPECT_EQ(status.panelText(1), "You haven't have reference points stored.");
    EXPECT_EQ(t.refUsPts2(), (RefTable{{9, 9, 9}}));
    EXPECT_FALSE(loadRefUsPoints(t));
    EXPECT_EQ(t.refUsPts, (RefTable{{0, 0, 0}}));
    EXPECT_FALSE(loadRefFlowPoints(t));
    EXPECT_TRUE(status.panelText(1).startsWith("Retrieving of reference flow points failed.\r\n"));
    EXPECT_EQ(t.refFlowPts, (RefTable{{0, 0, 0}}));
    // Only the four probe tables exist for the loader.
    EXPECT_FALSE(loadProbeRefUsPoints(t, 0));
    EXPECT_EQ(status.panelText(1),
              "Retrieving of reference uS points failed.\r\nThere is no reference table for probe 0.");

    ASSERT_TRUE(QFile::remove(dataPath()));
    EXPECT_FALSE(loadProbeRefUsPoints(t, 1));
    EXPECT_TRUE(status.panelText(1).startsWith("Retrieving of reference uS points failed.\r\n"));
    EXPECT_GT(status.panelText(1).size(), QString("Retrieving of reference uS points failed.\r\n").size());
}

TEST_F(RefLoaders, TheShippedDataDatabaseHoldsEveryTable)
{
    shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR);
    ReferenceTables t;
    EXPECT_TRUE(loadRefUsPoints(t));
    for (int probe = 1; probe <= 4; ++probe) {
        ASSERT_TRUE(loadProbeRefUsPoints(t, probe)) << probe;
        EXPECT_EQ(t.refUsProbe[size_t(probe - 1)], t.refUsPts) << probe;
    }
    ASSERT_EQ(t.refUsPts.size(), 46u);
    EXPECT_TRUE(loadRefFlowPoints(t));
    ASSERT_EQ(t.refFlowPts.size(), 7u);
    // The tables agree with the fixed curves at their points.
    for (const RefRow& r : t.refUsPts)
        EXPECT_DOUBLE_EQ(calcUsFromVolFixed(r[1]), r[2]) << r[1];
    for (size_t i = 0; i + 1 < t.refFlowPts.size(); ++i)
        EXPECT_NEAR(calcFlowFromFreqFixed(t.refFlowPts[i][1]), t.refFlowPts[i][2], 1e-9) << i;
    EXPECT_NEAR(t.refFlowPts.back()[2], kFixedFlowTop, 1e-9);
}
