// The shipped SD card image (sim/sdcard/series.txt) read end to end: the program's serial port on
// a pty against the simulator's probe logger, the real record processing and replay with the
// shipped reference tables, and the files a read leaves. The report rows the card worked out by
// hand ("#= report probe N:" lines) are what "Report_" must hold.

#include "TestPaths.h"
#include "CoreTestSupport.h"
#include "ExchangeTestSupport.h"
#include "LoggerLineFixture.h"
#include "SimulatorLine.h"

#include "core/ConnectionString.h"
#include "core/ShellState.h"
#include "core/Timing.h"
#include "logger/LogReplay.h"
#include "logger/LoggerCommands.h"
#include "logger/ProbeDataFiles.h"
#include "platform/ports/NetSocket.h"
#include "platform/system/Waiter.h"
#include "platform/system/SettingsStore.h"
#include "sdcard.h"
#include "tcpfrontend.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace vz;
using namespace vz::logger;

namespace {

const QString kSeries = vzTestPath(VZ_SDCARD_SERIES);
const QDateTime kReadAt(QDate(2016, 3, 7), QTime(12, 0, 1));
const QDateTime kPlotAt(QDate(2016, 3, 7), QTime(12, 30, 2));

QStringList seriesLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The card's hand-worked report rows: probe -> StartTemp, RW, PW, 2.25 %, 4.5 %, 6.75 %, 9 %.
QMap<int, QList<double>> handWorkedReport()
{
    QMap<int, QList<double>> rows;
    const QRegularExpression re(QStringLiteral("^#= report probe (\\d): (.*)$"));
    for (const QString& line : seriesLines(kSeries).join(QLatin1Char('\n')).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = re.match(line.trimmed());
        if (!m.hasMatch())
            continue;
        QList<double>& values = rows[m.captured(1).toInt()];
        for (const QString& v : m.captured(2).split(QLatin1Char(',')))
            values << v.trimmed().toDouble();
    }
    return rows;
}

// A report row's groups: probe -> its fields (time, ID, StartTemp, six averages).
QMap<int, QStringList> reportGroups(const QString& row)
{
    QMap<int, QStringList> groups;
    const QStringList fields = row.split(QLatin1Char(','));
    for (int i = 0; i + 9 <= fields.size(); i += 25) {
        if (fields[i].isEmpty())
            break;
        groups.insert(fields[i + 1].toInt(), fields.mid(i, 9));
    }
    return groups;
}

// The sample type of every probe segment of a data file's rows, per probe in record order.
QMap<int, QStringList> typesOf(const QStringList& rows)
{
    QMap<int, QStringList> types;
    const QRegularExpression seg(QStringLiteral("(?:^|,)([1-4]),(\\d+),(\\d+),([A-Za-z0-9.% ]+),\\d+/\\d+/\\d+,"));
    for (const QString& row : rows) {
        auto it = seg.globalMatch(row);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            types[m.captured(1).toInt()] << m.captured(4);
        }
    }
    return types;
}

class SdSeries : public test::LoggerLineFixture {
protected:
    SdSeries()
    {
        shell().gsBaseDir = vzTestPath(VZ_TEST_DATA_DIR);

        QString error;
        auto card = sim::SdCard::load(kSeries, &error);
        EXPECT_TRUE(card) << error.toStdString();
        EXPECT_TRUE(line.open(sim::RegisterImage(), &error)) << error.toStdString();
        line.unit->addBehaviour<sim::SdCardBehaviour>(card ? *card : sim::SdCard());
        addressTheLogger();

        logic.Form_Load(QRect(0, 0, 12000, 3000), kReadAt);
        logic.dataFiles.folder = files.path();
        logic.dataFiles.now = [this] { return now; };
        commands.now = [this] { return now; };
        logic.setBoxText(QStringLiteral("txtStartBlockNo"), QStringLiteral("1"));
        logic.view.chkLogData2File = true;
    }
    ~SdSeries() override
    {
        logic.Form_Unload();
    }
    QString file(const QString& name) const { return files.filePath(name); }

    QDateTime now = kReadAt;
};

} // namespace

TEST_F(SdSeries, ReadingTheCardGivesTheHandWorkedReportAndPlotDataOnItsLogTheSameRows)
{
    commands.cmdRdFromSDCard_Click();

    // The raw block log: two header lines, one line per block of the card.
    const QStringList raw = seriesLines(file(QStringLiteral("Rillmoor_160307_120001_MN0042.log")));
    ASSERT_EQ(raw.size(), 2 + 5);
    EXPECT_EQ(raw[0], RawLogHeader1());
    EXPECT_EQ(raw[1], RawLogHeader2());
    for (int b = 1; b <= 5; ++b)
        EXPECT_TRUE(raw[1 + b].startsWith(QStringLiteral("%1,1,51,0,").arg(b))) << b;

    // The data files of the read, named with the link's modem number.
    const QStringList data = seriesLines(file(QStringLiteral("SDCardData_160307_120001_MN0042.csv")));
    ASSERT_GT(data.size(), 2);
    EXPECT_EQ(seriesLines(file(QStringLiteral("RedurData_160307_120001_MN0042.csv"))).size() > 0, true);

    // Every record typed as the card says: test 1 all recycled water, then each test's start
    // record of its type and four "Not Sure"; the out-of-range and early records deleted.
    QStringList expected1;
    expected1 << QStringList(5, QStringLiteral("Recycle Water"));
    for (const char* type : {"Portable Water", "2.25% Mixed RW", "4.50% Mixed RW", "6.75% Mixed RW", "9.00% Mixed RW"})
        expected1 << QString::fromLatin1(type) << QStringList(4, QStringLiteral("Not Sure"));
    QStringList expected2 = expected1;
    expected1 << QStringList(4, QStringLiteral("Deleted Sample")); // month 13, day 0, hour 24, early
    expected2 << QStringList(2, QStringLiteral("Deleted Sample")); // minute 60, second 60
    const QMap<int, QStringList> types = typesOf(data);
    EXPECT_EQ(types.value(1), expected1);
    EXPECT_EQ(types.value(2), expected2);

    // The report: one row per probe, the card's hand-worked averages.
    const QStringList report = seriesLines(file(QStringLiteral("Report_160307_120001.csv")));
    ASSERT_EQ(report.size(), 2);
    EXPECT_TRUE(report[0].startsWith(QLatin1String("Time,ID,StartTemp,RW,PW,2.25%ActV,4.50%ActV,")));
    const QMap<int, QStringList> groups = reportGroups(report[1]);
    const QMap<int, QList<double>> hand = handWorkedReport();
    ASSERT_EQ(hand.keys(), (QList<int>{1, 2}));
    ASSERT_EQ(groups.keys(), (QList<int>{1, 2}));
    for (int probe : {1, 2}) {
        const QStringList& g = groups[probe];
        EXPECT_EQ(g[0], "07/03/2016 09:00:00") << probe;
        ASSERT_EQ(hand[probe].size(), 7);
        for (int k = 0; k < 7; ++k)
            EXPECT_NEAR(g[2 + k].toDouble(), hand[probe][k], 5.1e-5) << "probe " << probe << " column " << k;
    }

    // "Plot Data" on that log: the same rows after the start line, the same report.
    const QString log = file(QStringLiteral("Rillmoor_160307_120001_MN0042.log"));
    commands.fileOpen = [&log](const QString&, const QString&) { return log; };
    now = kPlotAt;
    commands.cmdPlotData_Click();
    const QStringList plotted = seriesLines(file(QStringLiteral("SDCardData_160307_123002.csv")));
    ASSERT_EQ(plotted.size(), data.size());
    EXPECT_EQ(plotted.mid(1), data.mid(1));
    EXPECT_EQ(seriesLines(file(QStringLiteral("Report_160307_123002.csv"))), report);

    // "Arrange File" on it: a header and 23 lines per block.
    commands.cmdArrangeFile_Click();
    const QStringList arranged = seriesLines(file(LogData2Name(kPlotAt)));
    ASSERT_EQ(arranged.size(), 1 + 5 * 23);
    EXPECT_EQ(arranged[0], LogData2Header());
    EXPECT_TRUE(arranged[1].startsWith(QLatin1String("1,7/3/16,9:0:0,3,16,9,7,0,0,1,0,"))) << arranged[1].toStdString();
    EXPECT_TRUE(arranged[5 * 23].startsWith(QLatin1String("5,255/255/255,"))) << arranged[5 * 23].toStdString();
}

// The card read on a serial line and over Modbus TCP. A TCP reply comes without the CRC, so
// its block lines hold 515 reply bytes where a serial line's hold 517: both are replayed into
// the card's hand-worked report. The files go to the logger's folder, none to the current one.
TEST_F(SdSeries, ReadingTheCardOnEitherLineGivesTheHandWorkedReportInTheLoggersFolder)
{
    sim::TcpFrontEnd tcp{line.sim};
    QString error;
    ASSERT_TRUE(tcp.listen(0, &error)) << error.toStdString();
    NetSocket socket;
    const struct {
        const char* line;
        uint8_t commType;
        int replyBytes;
    } cases[] = {{"serial", 0, 517}, {"tcp", 2, 515}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        if (c.commType == 2) {
            socket.setProtocol(NetSocket::Tcp);
            socket.setRemoteHost(QStringLiteral("127.0.0.1"));
            socket.setRemotePort(tcp.port());
            ASSERT_TRUE(socket.connectToPeer());
            ASSERT_TRUE(waitUntil(3000, [&] { return socket.state() == NetSocket::Connected; },
                                  {WakeOn(&socket, &NetSocket::connected)}));
            line.port.close();
            core().Winsock1 = &socket;
        }
        shell().gbyCommType = c.commType;
        shell().connected = true;
        const QString folder = files.filePath(QString::fromLatin1(c.line));
        ASSERT_TRUE(QDir().mkpath(folder));
        logic.dataFiles.folder = folder;
        status.clear();

        commands.cmdRdFromSDCard_Click();

        EXPECT_TRUE(status.history(1).filter(QStringLiteral("rdPlotData")).isEmpty())
            << status.history(1).join(QLatin1Char('|')).toStdString();
        // Panel 1 ends saying where the files went, not "Manupulating data block #5".
        EXPECT_EQ(status.panelText(kPanelStatus),
                  "The data read from the SD card are saved in " + QDir::toNativeSeparators(folder) + ".");
        const QStringList raw = seriesLines(QDir(folder).filePath(QStringLiteral("Rillmoor_160307_120001_MN0042.log")));
        ASSERT_EQ(raw.size(), 2 + 5);
        for (int b = 1; b <= 5; ++b)
            EXPECT_EQ(raw[1 + b].count(QLatin1Char(',')), 1 + c.replyBytes) << b;
        const QStringList report = seriesLines(QDir(folder).filePath(QStringLiteral("Report_160307_120001.csv")));
        ASSERT_EQ(report.size(), 2);
        const QMap<int, QStringList> groups = reportGroups(report[1]);
        const QMap<int, QList<double>> hand = handWorkedReport();
        ASSERT_EQ(groups.keys(), (QList<int>{1, 2}));
        for (int probe : {1, 2})
            for (int k = 0; k < 7; ++k)
                EXPECT_NEAR(groups[probe][2 + k].toDouble(), hand[probe][k], 5.1e-5) << "probe " << probe << " column " << k;
        EXPECT_TRUE(QDir(files.path()).entryList(QDir::Files).filter(QRegularExpression(QStringLiteral("\\.(csv|log)$"))).isEmpty())
            << QDir(files.path()).entryList(QDir::Files).join(QLatin1Char(' ')).toStdString();
    }
    core().Winsock1 = nullptr;
}

TEST_F(SdSeries, TheSummaryFileHoldsEveryTestOfTheReadTheLastOneToo)
{
    commands.cmdRdFromSDCard_Click();

    // One row per sample of each test: five of the recycled water test, the start record of
    // each later test; both probes' uSCNew in each row.
    const QStringList summary = seriesLines(file(QStringLiteral("RedurData_160307_120001_MN0042.csv")));
    ASSERT_EQ(summary.size(), 1 + 5 + 5) << summary.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(summary[0], CompanionHeaderLine(false));
    for (int k = 1; k <= 5; ++k)
        EXPECT_TRUE(summary[k].startsWith(QLatin1String("07/03/2016,09:00:00,Recycle Water,"))) << k;
    EXPECT_EQ(summary[6], "07/03/2016,09:10:00,Portable Water,80,80,,,");
    EXPECT_EQ(summary[10], "07/03/2016,09:50:00,9.00% Mixed RW,145,145,,,");
}

TEST_F(SdSeries, ReadingTheCardEndsWithoutAnErrorOnItsErasedRecords)
{
    commands.cmdRdFromSDCard_Click();
    ASSERT_TRUE(QFile::exists(file(QStringLiteral("Report_160307_120001.csv"))));
    EXPECT_EQ(status.history(1).filter(QStringLiteral("Err")), QStringList());
    EXPECT_FALSE(status.panelText(1).contains(QLatin1String("Err"))) << status.panelText(1).toStdString();
}

TEST_F(SdSeries, PlotDataReplaysEveryBlockOfAGetDataLog)
{
    // "Get Data" writes its log without header lines.
    core().gbRdSDCard = true;
    shell().connected = true;
    commands.cmdRdDataFromSDCard_Click();
    const QString log = file(QStringLiteral("Rillmoor_160307_120001.log"));
    const QStringList raw = seriesLines(log);
    ASSERT_EQ(raw.size(), 5);
    ASSERT_TRUE(raw[0].startsWith(QLatin1String("1,1,51,0,")));
    const QStringList read = seriesLines(file(QStringLiteral("SDCardData_160307_120001.csv")));
    ASSERT_GT(read.size(), 2);
    // Its summary file holds every test, the last one too.
    const QStringList summary = seriesLines(file(QStringLiteral("RedurData_160307_120001.csv")));
    ASSERT_EQ(summary.size(), 1 + 5 + 5);
    EXPECT_EQ(summary[10], "07/03/2016,09:50:00,9.00% Mixed RW,145,145,,,");

    // "Plot Data" on it gives the rows of the read (their running number aside) and the card's
    // hand-worked report.
    commands.fileOpen = [&log](const QString&, const QString&) { return log; };
    now = kPlotAt;
    commands.cmdPlotData_Click();
    const QStringList plotted = seriesLines(file(QStringLiteral("SDCardData_160307_123002.csv")));
    ASSERT_EQ(plotted.size(), read.size());
    for (int k = 1; k < read.size(); ++k)
        EXPECT_EQ(plotted[k].section(QLatin1Char(','), 1), read[k].section(QLatin1Char(','), 1)) << k;
    const QStringList report = seriesLines(file(QStringLiteral("Report_160307_123002.csv")));
    ASSERT_EQ(report.size(), 2);
    const QMap<int, QStringList> groups = reportGroups(report[1]);
    const QMap<int, QList<double>> hand = handWorkedReport();
    ASSERT_EQ(groups.keys(), (QList<int>{1, 2}));
    for (int probe : {1, 2}) {
        for (int k = 0; k < 7; ++k)
            EXPECT_NEAR(groups[probe][2 + k].toDouble(), hand[probe][k], 5.1e-5) << "probe " << probe << " column " << k;
    }
}
