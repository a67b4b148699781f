// The SD-card record processing on small synthetic blocks: the sample type of each record in a
// test series, the three damping cases, the rows it writes, the samples, the title line and an
// erased block.

#include "LoggerTestSupport.h"

#include "logger/LogReplay.h"
#include "logger/ProbeLogger.h"
#include "logger/SdRecords.h"

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>

#include <algorithm>

using namespace vz;
using namespace vz::logger;
using namespace vz::test;

namespace {

const QRect kRecordsMainTw(0, 0, 12000, 3000);
const QDateTime kRecordsNow(QDate(2026, 12, 13), QTime(10, 20, 30));
const QDateTime kBase(QDate(2016, 3, 1), QTime(9, 0, 0));

struct Rec {
    QDateTime at;
    int probe = 1;
    int recNo = 0;
    bool frame = false;
    std::array<int, 7> raw{1000, 1200, 1000, 900, 2150, 7373, 4095};
    // Stamp bytes written as they are when set (out of range or no real date).
    std::optional<std::array<int, 6>> stampBytes; // month, year, hour, day, second, minute
};

Rec R(const QDateTime& t, int probe, int recNo, bool frame = false)
{
    Rec r;
    r.at = t;
    r.probe = probe;
    r.recNo = recNo;
    r.frame = frame;
    return r;
}

// A record of probe 1 whose stamp bytes are month, year, hour, day, second, minute as given.
Rec Stamped(const std::array<int, 6>& stamp, int recNo)
{
    Rec r = R(QDateTime(), 1, recNo);
    r.stampBytes = stamp;
    return r;
}

QByteArray recordBytes(const Rec& r)
{
    QByteArray b(kSdRecordBytes, char(0));
    const auto put = [&b](int i, int v) { b[i] = char(uint8_t(v)); };
    if (r.stampBytes) {
        for (int k = 0; k < 6; ++k)
            put(k, (*r.stampBytes)[size_t(k)]);
    } else {
        put(0, r.at.date().month());
        put(1, r.at.date().year() % 100);
        put(2, r.at.time().hour());
        put(3, r.at.date().day());
        put(4, r.at.time().second());
        put(5, r.at.time().minute());
    }
    put(6, r.probe);
    put(7, r.recNo);
    const int shift = r.frame ? 2 : 0;
    if (r.frame) {
        put(8, kSdFrameRecordMark);
        put(9, 14);
    }
    for (int k = 0; k < (r.frame ? 6 : 7); ++k) {
        put(8 + shift + 2 * k, r.raw[size_t(k)] >> 8);
        put(9 + shift + 2 * k, r.raw[size_t(k)] & 0xFF);
    }
    return b;
}

// A block reply: address, function code, count byte, the records from slot 0 and erased bytes
// (255) behind them.
QByteArray block(const std::vector<Rec>& recs)
{
    QByteArray reply = QByteArray::fromHex("013300");
    for (const Rec& r : recs)
        reply += recordBytes(r);
    reply += QByteArray(517 - reply.size(), char(0xFF));
    return reply;
}

class RecordProcessing : public LoggerFixture {
protected:
    void SetUp() override
    {
        LoggerFixture::SetUp();
        l = std::make_unique<ProbeLogger>(store);
        l->Form_Load(kRecordsMainTw, kRecordsNow);
        for (RefTable& t : l->tables.refUsProbe)
            t = {{1, 0, 0}, {2, 0.5, 400}, {3, 1, 1000}};
        l->tables.refFlowPts = {{1, 0.4, 2}, {2, 0.6, 4}};
        l->dataFiles.folder = dir.path();
        l->dataFiles.now = [] { return kRecordsNow; };
        l->resetCaptureTables();
        l->captureReset(true);
        l->resetSampleTyping();
        l->dataFiles.blDataFilesOpen = true;
        ASSERT_TRUE(l->dataFiles.openDataFiles(true, false)) << l->dataFiles.lastError().toStdString();
    }
    void TearDown() override
    {
        l.reset();
        LoggerFixture::TearDown();
    }
    // One record alone at slot 22 behind erased records, so that the class left is its own.
    int16_t typeOf(const Rec& r, int32_t blockNo = 1)
    {
        QByteArray reply = QByteArray::fromHex("013300") + QByteArray(22 * 22, char(0xFF)) + recordBytes(r);
        reply += QByteArray(517 - reply.size(), char(0xFF));
        l->manuABlockData(reply, blockNo);
        return l->reports.currentClass;
    }
    std::unique_ptr<ProbeLogger> l;
};

QDateTime at(double minutes) { return kBase.addSecs(qint64(minutes * 60)); }

// A raw block log line: the block number, then every reply byte, each followed by ",".
QString logLine(int32_t blockNo, const QByteArray& reply)
{
    QString line = QString::number(blockNo) + QLatin1Char(',');
    for (const char c : reply)
        line += QString::number(uint8_t(c)) + QLatin1Char(',');
    return line;
}

QString writeLog(const QString& path, const QStringList& lines)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("Addr,ID,CMD,No,1,2\r\nAddr,ID,CMD,No,D1,\r\n").toUtf8());
    for (const QString& l : lines)
        f.write((l + QStringLiteral("\r\n")).toUtf8());
    return path;
}

} // namespace

TEST_F(RecordProcessing, SampleTypesFollowTheRecordCounterAndTheTimeWindows)
{
    l->settings.values.RWMinUS = 1e9f; // no record counts as recycled water by its conductivity
    struct Case {
        Rec rec;
        int16_t type;
        const char* why;
    };
    const std::vector<Case> cases = {
        {R(at(0), 1, 5), 7, "the first valid record starts the series"},
        {R(at(5), 1, 6), 7, "exactly 5 minutes lies in no window"},
        {R(at(100), 1, 0), 0, "a new test inside the series window is recycled water"},
        {R(at(103), 1, 1), 7, "no window, a time other than the test start"},
        {R(at(100), 1, 2), 0, "the test start's own time keeps the carried type"},
        {R(at(112), 1, 2), 1, "the test window: the step after recycled water"},
        {R(at(129), 1, 3), 2, "the step window raises the carried type"},
        {R(at(145), 1, 4), 7, "exactly 16 minutes starts no test unless the type is 0"},
        {R(at(128), 1, 5), 8, "older than the test start"},
        {Stamped({2, 16, 9, 31, 0, 0}, 5), 8, "31 February does not exist"},
        {Stamped({13, 16, 9, 1, 0, 0}, 5), 8, "month 13"},
        {Stamped({3, 16, 24, 1, 0, 0}, 5), 8, "hour 24"},
        {R(at(130), 1, 0), 3, "record counter 0 starts a test whatever the elapsed time"},
        {R(at(130), 9, 0), 3, "a probe ID out of range gives no row but is typed"},
        {R(at(200), 1, 1), 7, "beyond the step window"},
    };
    for (size_t k = 0; k < cases.size(); ++k)
        EXPECT_EQ(typeOf(cases[k].rec, int32_t(k)), cases[k].type) << k << ": " << cases[k].why;
    EXPECT_EQ(l->reports.reportClass, 3);
    EXPECT_EQ(l->dataFiles.testStartTime, at(130));
    EXPECT_TRUE(status.history(1).contains("manuABlockDataErr : Type mismatch in block 9, record 22"));

    // Every record of probe 1 gave one row with its type, date and time; the skipped one none.
    const QString path = l->dataFiles.primaryPath();
    l->closeDataFiles();
    const QString text = QString::fromUtf8(readAll(path));
    EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("\r\n\\d+,1,\\d+,"))), 14) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1,2,0,Recycle Water,1/3/16,10:40:0,")));
    EXPECT_TRUE(text.contains(QStringLiteral("1,9,5,Deleted Sample,31/2/16,9:0:0,")));
    EXPECT_FALSE(text.contains(QStringLiteral("9,13,0,")));
}

TEST_F(RecordProcessing, DampingTakesTheStateOnANewTestAndDampsWithinIt)
{
    LoggerValues& v = l->settings.values;
    v.RWMinUS = 1e9f;
    v.CDamp = 3;
    v.TDamp = 1;
    v.InputDamp = 1;
    Rec first = R(at(0), 1, 5);
    Rec start = R(at(100), 1, 0);
    Rec same = R(at(100), 1, 1);
    same.raw = {2000, 1200, 1000, 900, 2250, 7373, 3095};
    l->manuABlockData(block({first}), 1);
    // Type 7: nothing damped, the cleared state left as it is.
    EXPECT_EQ(l->dampState[0][0], -1);
    l->manuABlockData(block({start}), 2);
    // A new test: the state takes the record's values.
    EXPECT_EQ(l->dampState[0][0], 1000);
    EXPECT_EQ(l->dampState[4][0], 2150);
    EXPECT_DOUBLE_EQ(l->dampState[6][0], 4095);
    l->manuABlockData(block({same}), 3);
    // Within the test: (state x d + new) / (d + 1).
    EXPECT_DOUBLE_EQ(l->dampState[0][0], (1000 * 3 + 2000) / 4.0);
    EXPECT_DOUBLE_EQ(l->dampState[4][0], (2150 + 2250) / 2.0);
    EXPECT_DOUBLE_EQ(l->dampState[6][0], (4095 + 3095) / 2.0);
    // Both type-0 records are samples of the test; the first was undamped.
    EXPECT_EQ(l->reports.sampleCount[0], 2);
    EXPECT_EQ(l->reports.samples(0, 0, 1), 0);
    EXPECT_EQ(l->reports.samples(0, 1, 1), 1);

    // A frame record's input is 3.3 V's raw value: damped against the state within a test, taken
    // as it is on a new series.
    Rec frame = R(at(100), 1, 2, true);
    l->manuABlockData(block({frame}), 4);
    EXPECT_DOUBLE_EQ(l->dampState[6][0], ((4095 + 3095) / 2.0 + kSdFrameRawInput) / 2);
    Rec frameStart = R(at(230), 1, 0, true);
    l->manuABlockData(block({frameStart}), 5);
    EXPECT_DOUBLE_EQ(l->dampState[6][0], kSdFrameRawInput);
}

TEST_F(RecordProcessing, TitleLineStatusAndAnErasedBlock)
{
    l->manuABlockData(block({}), 41);
    EXPECT_TRUE(status.history(1).contains("Manupulating data block #41"));
    EXPECT_EQ(l->plotPoints, (std::array<int32_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(l->reports.currentClass, 7) << "an erased block holds no record to type";

    l->manuABlockData(block({R(at(0), 1, 5), R(at(0), 3, 5), R(at(0), 2, 5)}), 42);
    const QString header = QStringLiteral(
        "H#, B#, Rec#,Type,Date,Time, C1, C2, C3, C4, Temp, Freq, InputV, Vol, uS, uSC, uSCNew, ");
    EXPECT_EQ(l->view.txtMsgTitle, header + header + header);
    EXPECT_EQ(l->plotPoints, (std::array<int32_t, 4>{1, 1, 1, 0}));
    EXPECT_EQ(l->plotData(0, 3, 2), 42);
    EXPECT_EQ(l->plotData(0, 4, 2), 1);
    // A conductivity above the recycled-water minimum makes the series' first record type 0
    // and starts the probe's report row once.
    EXPECT_EQ(l->reports.rptInfo(0, 0).row, 0);
    EXPECT_EQ(l->reports.rptInfo(0, 0).start, at(0));
    EXPECT_EQ(l->reports.sampleCount[0], 1);

    // A point stored at 151: points 75 to 149 move to 0 to 74, the record goes to point 74.
    l->plotPoints[0] = 151;
    l->plotData(100, 0, 0) = 1234;
    l->manuABlockData(block({R(at(0), 1, 6)}), 43);
    EXPECT_EQ(l->plotPoints[0], 75);
    EXPECT_EQ(l->plotData(25, 0, 0), 1234);
    EXPECT_EQ(l->plotData(74, 3, 0), 43);
    EXPECT_EQ(l->plotData(74, 4, 0), 0);
}

TEST(LogLines, GetDataReadsEveryFieldButTheLast)
{
    struct Case {
        const char* line;
        std::optional<std::vector<int32_t>> fields;
    };
    const std::vector<Case> cases = {
        {"3,1,51,0,", std::vector<int32_t>{3, 1, 51, 0}},
        {"x,2.5,3.5,7a,9", std::vector<int32_t>{0, 2, 4, 7}},
        {"12", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(getData(QString::fromLatin1(c.line)), c.fields) << c.line;
}

TEST_F(RecordProcessing, ReplayTakesRisingBlocksOnlyAndWritesTheReport)
{
    const QByteArray two = block({R(at(0), 1, 5), R(at(100), 1, 0)});
    const QByteArray three = block({R(at(100), 1, 1), R(at(100), 2, 1)});
    const QString path = writeLog(dir.filePath("Rillmoor_160307_090507_MN.log"),
                                  {logLine(0, two), logLine(2, two), QStringLiteral("Reading data from block 3 failed."),
                                   logLine(2, two), logLine(3, three)});
    EXPECT_TRUE(rdPlotData(*l, path, {}));
    EXPECT_EQ(l->plotPoints, (std::array<int32_t, 4>{3, 1, 0, 0}));
    EXPECT_EQ(l->boxText("txtBlockNo"), "3");
    EXPECT_EQ(l->view.shapeStatus, kLampWhite);
    // The failure line went into the open data file unchanged.
    const QString primary = l->dataFiles.primaryPath();
    l->closeDataFiles();
    EXPECT_TRUE(QString::fromUtf8(readAll(primary)).contains("\r\nReading data from block 3 failed.\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("Report_*.csv")}).size(), 1);

    // Stop between lines: nothing replayed, the report still follows.
    l->captureReset(false);
    EXPECT_TRUE(rdPlotData(*l, path, [] { return true; }));
    EXPECT_EQ(l->plotPoints, (std::array<int32_t, 4>{0, 0, 0, 0}));
}

TEST_F(RecordProcessing, BadLogLinesStopTheReplayAndTheRearrangement)
{
    const QByteArray two = block({R(at(0), 1, 5)});
    struct Case {
        QString line;
        const char* status;
    };
    const std::vector<Case> cases = {
        {logLine(2, two).replace(QStringLiteral(",1,51,0,"), QStringLiteral(",1,300,0,")), "The number entered is too big"},
        {QStringLiteral("no comma here"), "Subscript out of range"},
        {logLine(2, two.left(200)), "Subscript out of range"},
    };
    for (const Case& c : cases) {
        const QString path = writeLog(dir.filePath("bad.log"), {c.line});
        EXPECT_FALSE(rdPlotData(*l, path, {})) << c.status;
        EXPECT_TRUE(status.history(1).last().contains(QString::fromLatin1(c.status))) << status.history(1).last().toStdString();
        EXPECT_FALSE(reArrangeFile(*l, path, dir.path(), kRecordsNow)) << c.status;
        EXPECT_TRUE(status.history(1).last().contains(QString::fromLatin1(c.status)));
        QFile::remove(path);
    }
    // The other failures name the procedure before the old panel text.
    const QStringList texts = status.history(1);
    for (const char* name : {"rdPlotData : ", "reArrangeFile : "}) {
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                                [name](const QString& t) { return t.startsWith(QString::fromLatin1(name)); }))
            << name;
    }
}

TEST_F(RecordProcessing, RearrangementWritesOneLinePerRecord)
{
    const QByteArray two = block({R(at(0), 1, 5)});
    const QString path = writeLog(dir.filePath("Rillmoor_x.log"),
                                  {logLine(2, two), QStringLiteral("Reading data from block 3 failed."), logLine(4, two)});
    ASSERT_TRUE(reArrangeFile(*l, path, dir.path(), kRecordsNow));
    const QStringList lines = QString::fromUtf8(readAll(dir.filePath(LogData2Name(kRecordsNow))))
                                  .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + 2 * 23);
    EXPECT_EQ(lines[0], LogData2Header());
    EXPECT_EQ(lines[1], "2,1/3/16,9:0:0,3,16,9,1,0,0,1,5,3,232,4,176,3,232,3,132,8,102,28,205,15,255,");
    EXPECT_TRUE(lines[2].startsWith("2,255/255/255,255:255:255,255,"));
    EXPECT_TRUE(lines[24].startsWith("4,1/3/16,"));
    EXPECT_EQ(LogData2Name(kRecordsNow), "LogData2_261213_102030.log");
}

// A block range of the log, read once: lines 3 + (k - first); a failure line goes to the data
// file; the range ends with the log (its last block is not replayed again). The line readers
// take line n, or the last line of a shorter file.
TEST_F(RecordProcessing, BlockRangeOfALogAndItsLineReaders)
{
    const QByteArray two = block({R(at(0), 1, 5)});
    const QByteArray five = block({R(at(1), 1, 6), R(at(1), 2, 6)});
    const QString path = writeLog(dir.filePath("Rillmoor_range.log"),
                                  {logLine(2, two), QStringLiteral("Reading data from block 3 failed."), logLine(2, two),
                                   logLine(5, five)});
    struct Case {
        int32_t first, last;
        std::array<int32_t, 4> points;
    };
    const std::vector<Case> cases = {
        {7, 8, {1, 0, 0, 0}},    // lines 3 and 4: block 2 and the failure line
        {7, 7, {1, 0, 0, 0}},    // line 3 alone
        {1, 40, {3, 1, 0, 0}},   // every block line once, the repeated block 2 too
        {5, 4, {0, 0, 0, 0}},    // an empty range
    };
    for (const Case& c : cases) {
        l->captureReset(false);
        EXPECT_TRUE(mnpFile(*l, path, c.first, c.last)) << c.first << "-" << c.last;
        EXPECT_EQ(l->plotPoints, c.points) << c.first << "-" << c.last;
        EXPECT_EQ(l->view.shapeStatus, kLampWhite);
    }
    const QString primary = l->dataFiles.primaryPath();
    l->closeDataFiles();
    EXPECT_EQ(QString::fromUtf8(readAll(primary)).count("\r\nReading data from block 3 failed.\r\n"), 2);
    EXPECT_FALSE(mnpFile(*l, dir.filePath("missing.log"), 1, 2));
    EXPECT_TRUE(status.history(1).last().startsWith("mnpFile : ")) << status.history(1).last().toStdString();

    EXPECT_EQ(rdALineFromAFile(path, 1), "Addr,ID,CMD,No,1,2");
    EXPECT_EQ(rdALineFromAFile(path, 4), "Reading data from block 3 failed.");
    EXPECT_EQ(rdALineFromAFile(path, 99), logLine(5, five));
    EXPECT_FALSE(rdALineFromAFile(dir.filePath("missing.log"), 1));
    EXPECT_TRUE(rdAllFromAFile(path));
    EXPECT_FALSE(rdAllFromAFile(dir.filePath("missing.log")));
}

TEST_F(RecordProcessing, ErasedRecordsAreSkippedSilentlyAndAFailureNamesItsRecord)
{
    const auto errors = [this] {
        return status.history(1).filter(QStringLiteral("manuABlockDataErr"));
    };
    // A partly filled block: one record, then 22 erased ones.
    l->settings.values.RWMinUS = 1e9f; // the record is not recycled water: it stays type 7
    status.clear();
    l->manuABlockData(block({R(at(0), 1, 0)}), 3);
    EXPECT_EQ(errors(), QStringList());
    EXPECT_EQ(l->reports.currentClass, 7) << "the erased records leave the first record's type";

    // Stamps out of range are deleted samples, not failures; a stamp within the ranges that
    // names no real date is one, and says where it is.
    status.clear();
    l->manuABlockData(block({Stamped({13, 16, 9, 1, 0, 0}, 1), Stamped({3, 16, 24, 1, 0, 0}, 2),
                             Stamped({2, 16, 9, 31, 0, 0}, 3)}),
                      7);
    EXPECT_EQ(errors(), QStringList{QStringLiteral("manuABlockDataErr : Type mismatch in block 7, record 2")});
}

// Damaged logs: a line that is not a block is refused with its line number, the good blocks
// before it are replayed and reported; a log without blocks says so and writes no report.
TEST_F(RecordProcessing, DamagedLogsAreRefusedAtTheirLineAndTheGoodBlocksReported)
{
    const QByteArray two = block({R(at(0), 1, 5)});
    const QByteArray three = block({R(at(1), 1, 6), R(at(1), 2, 6)});
    const QByteArray headers = "Addr,ID,CMD,No,1,2\r\nAddr,ID,CMD,No,D1,\r\n";
    const auto lineOf = [](int32_t blockNo, const QByteArray& reply) { return logLine(blockNo, reply).toLatin1() + "\r\n"; };
    QByteArray runOn;
    while (runOn.size() < 1024 * 1024)
        runOn += "3,";
    // A block line whose first reply byte reads 256.
    QByteArray byte256 = lineOf(3, three);
    const qsizetype field = byte256.indexOf(',') + 1;
    byte256.replace(field, byte256.indexOf(',', field) - field, "256");
    struct Case {
        const char* name;
        QByteArray log;
        const char* status;              // the end of the refusal on panel 1
        std::array<int32_t, 4> points;   // the records replayed
        bool report;
    };
    const std::vector<Case> cases = {
        {"a 1 MB line of 3s", headers + lineOf(2, two) + runOn + "\r\n", "Line 4 is not a block: Subscript out of range",
         {1, 0, 0, 0}, true},
        {"garbage", headers + lineOf(2, two) + "garbage\r\n" + lineOf(3, three),
         "Line 4 is not a block: Subscript out of range", {1, 0, 0, 0}, true},
        {"a line cut short", lineOf(2, two) + lineOf(3, three).left(700) + "\r\n" + lineOf(4, three),
         "Line 2 is not a block: Subscript out of range", {1, 0, 0, 0}, true},
        {"cut within its last line", headers + lineOf(2, two) + lineOf(3, three) + lineOf(4, three).left(1500),
         "Line 5 is not a block: Subscript out of range", {2, 1, 0, 0}, true},
        {"a byte of 256", headers + lineOf(2, two) + byte256 + lineOf(4, three),
         "Line 4 is not a block: The number entered is too big", {1, 0, 0, 0}, true},
        {"a first line of garbage", headers + "3,3,3\r\n" + lineOf(2, two), "Line 3 is not a block: Subscript out of range",
         {0, 0, 0, 0}, false},
        {"empty", QByteArray(), "The log damaged.log holds no data.", {0, 0, 0, 0}, false},
        {"headers only", headers, "The log damaged.log holds no data.", {0, 0, 0, 0}, false},
        {"failure lines only", headers + "Reading data from block 1 failed.\r\n", "The log damaged.log holds no data.",
         {0, 0, 0, 0}, false},
    };
    const QString path = dir.filePath("damaged.log");
    for (const Case& c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.log);
        f.close();
        for (const QString& old : QDir(dir.path()).entryList({QStringLiteral("Report_*.csv")}))
            QFile::remove(dir.filePath(old));
        l->captureReset(false);

        EXPECT_FALSE(rdPlotData(*l, path, {})) << c.name;
        const QString shown = status.panelText(1);
        EXPECT_TRUE(shown.startsWith(QLatin1String("rdPlotData : "))) << c.name << ": " << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QString::fromLatin1(c.status))) << c.name << ": " << shown.toStdString();
        EXPECT_EQ(l->plotPoints, c.points) << c.name;
        const QStringList reports = QDir(dir.path()).entryList({QStringLiteral("Report_*.csv")});
        ASSERT_EQ(reports.size(), c.report ? 1 : 0) << c.name;
        if (c.report) {
            const QStringList rows = QString::fromUtf8(readAll(dir.filePath(reports[0])))
                                         .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            EXPECT_EQ(rows.size(), 2) << c.name << ": the good blocks' row";
        }
        EXPECT_EQ(l->view.shapeStatus, kLampWhite) << c.name;
    }
}
