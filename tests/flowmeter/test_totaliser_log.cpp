// The totaliser log: the file chosen, its separator, the replace question, the header and the
// records read from the simulated unit; files that cannot be opened or written stop the log.

#include "FlowUnitFixture.h"
#include "flowmeter/TotaliserLog.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vz;
using vz::sim::Fault;

namespace {

// The header without its line end: tests add "\r\n" and, for a text file, swap the tabs for
// semicolons. Its length also serves as a byte budget further down, so each character must stay a
// single byte.
const QString kHeaderTab = QStringLiteral(
    "No.\tConfirm(m)\tHead(m)\tPrevDate(dd/mm/yy)\tPrevTime\tNewDate(dd/mm/yy)\tNewTime\tPrevFlow(L/S)\tNewFlow(L/S)\t"
    "TotaliserRst(L)\tTotaliserMst(L)");
const QString kNoFile = QStringLiteral("You didn't select Log file.");
// Expected not only when the open fails but also when the header or a later record cannot be
// written.
const QString kOpenFailed = QStringLiteral("Open file to log data failed.");

// Gives "<missing>" for a file that cannot be opened, so that it differs from an empty one. The
// file is read without text mode, which keeps "\r\n" visible to the comparisons.
QString contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QStringLiteral("<missing>");
}

// Replaces whatever the file held. It returns void because ASSERT_TRUE leaves the function with a
// bare return.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(data);
}

// A device that takes `budget` bytes and then refuses every write, as a full disk does.
class FillingDevice : public QBuffer {
public:
    explicit FillingDevice(qint64 budget) : budget_(budget) { open(QIODevice::WriteOnly); }

protected:
    // A write is taken whole or not at all: with 10 bytes left, a write of 6 leaves 4, and a
    // following write of 5 returns -1 and stores nothing.
    qint64 writeData(const char* data, qint64 length) override
    {
        if (length > budget_)
            return -1;
        budget_ -= length;
        return QBuffer::writeData(data, length);
    }

private:
    qint64 budget_;
};

// Every test gets its own temporary folder, removed with the fixture, so no test meets a file left
// by another. at() only builds a path in it and creates nothing.
class TotaliserLogTest : public test::FlowUnitFixture {
protected:
    QString at(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

}  // namespace

TEST(TotaliserLogFormat, NameAndSeparatorFollowTheChosenName)
{
    struct Case {
        QString chosen, written;
        bool tab;
    };
    // ".xls" is added only where the last part of the path has no extension: the dot in the folder
    // "run.2" does not count, nor does a name merely ending in "xls". Tabs go with .xls in either
    // case; .xlsx and .txt take semicolons.
    for (const Case& c : {Case{"/d/flow", "/d/flow.xls", true}, Case{"/d/flow.txt", "/d/flow.txt", false},
                          Case{"/d/flow.XLS", "/d/flow.XLS", true}, Case{"/d/flow.xlsx", "/d/flow.xlsx", false},
                          Case{"/d/run.2/flow", "/d/run.2/flow.xls", true}, Case{"/d/flowxls", "/d/flowxls.xls", true}}) {
        SCOPED_TRACE(c.chosen.toStdString());
        EXPECT_EQ(TotaliserLog::FileNameFor(c.chosen), c.written);
        EXPECT_EQ(TotaliserLog::IsTabSeparated(c.written), c.tab);
    }
}

TEST(TotaliserLogFormat, RecordFieldsAndTheirLocale)
{
    TotaliserRecord r;
    r.count = 12;
    // Distances are in mm and written in metres: 1234 gives 1.234, and the head is lowLevel less
    // distance, 5000 - 1234 = 3766, written 3.766.
    r.cDist = 1234;
    r.lowLevel = 5000;
    r.prevDate = "5/03/16";
    r.prevTime = "04:07:00";
    r.newDate = "05/03/16";
    r.newTime = "04:07:09";
    // Flows and totals are held in tenths: 1234 is written 123.4. The last total is 2^40, which
    // shows that values beyond 32 bits keep their final digit.
    r.prevFlow = 1234;
    r.newFlow = 12345;
    r.totaliserRst = 1000000;
    r.totaliserMst = 1099511627776.0;
    EXPECT_EQ(TotaliserLog::RecordLine(r, QLatin1Char(';')),
              "12;1.234;3.766;5/03/16;04:07:00;05/03/16;04:07:09;123.4;1234.5;100000.0;109951162777.6");
    // The decimal sign follows the default locale, but no thousands separators appear: 100000,0.
    // Date and time texts pass through unchanged.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(TotaliserLog::RecordLine(r, QLatin1Char(';')),
              "12;1,234;3,766;5/03/16;04:07:00;05/03/16;04:07:09;123,4;1234,5;100000,0;109951162777,6");
    // The default locale is process-wide, so it must be put back for later tests. The checks above
    // are EXPECT, not ASSERT, so a mismatch still reaches this line.
    QLocale::setDefault(QLocale::c());
}

TEST_F(TotaliserLogTest, FlowBecomesFlowXlsWithTabsAndARecordFromTheUnit)
{
    auto& flow = openFlowUnit();  // image: distance 480 mm, flow 12345
    flow.setTotals(1000000, 25000000);
    test::ScopedPrompts prompts;
    prompts.expectOpenFile(at("flow"), "Open");
    TotaliserLog log;
    ASSERT_TRUE(log.start(prompts));
    EXPECT_EQ(prompts.shown().at(0).defaultText, TotaliserLog::kDialogFilter);
    EXPECT_EQ(log.path(), at("flow.xls"));
    // The argument is the low level in mm, from which the head is worked out: 2000 - 480 = 1520,
    // written 1.520.
    EXPECT_TRUE(log.logPollRecord(2000));
    EXPECT_EQ(panel(), "Logging Totaliser 1...");
    // One second at 1234.5 L/s moves NewTime from 23:05:09 to 23:05:10 and adds 1234.5 to both
    // totals in the second record.
    unitTime = unitTime.addSecs(1);
    EXPECT_TRUE(log.logPollRecord(2000));
    log.stop();
    EXPECT_EQ(contents(at("flow.xls")),
              kHeaderTab + "\r\n"
                  + "1\t0.480\t1.520\t12/12/26\t23:05:00\t12/12/26\t23:05:09\t1234.5\t1234.5\t100000.0\t2500000.0\r\n"
                  + "2\t0.480\t1.520\t12/12/26\t23:05:00\t12/12/26\t23:05:10\t1234.5\t1234.5\t101234.5\t2501234.5\r\n");
    EXPECT_FALSE(log.isLogging());
}

TEST_F(TotaliserLogTest, ATextFileTakesSemicolons)
{
    openFlowUnit();
    test::ScopedPrompts prompts;
    prompts.expectOpenFile(at("flow.txt"));
    TotaliserLog log;
    ASSERT_TRUE(log.start(prompts));
    EXPECT_EQ(log.separator(), QLatin1Char(';'));
    log.stop();
    EXPECT_EQ(contents(at("flow.txt")), QString(kHeaderTab).replace('\t', ';') + "\r\n");
}

TEST_F(TotaliserLogTest, AnExistingFileIsReplacedAppendedToOrAnotherOneChosen)
{
    struct Case {
        Prompts::Result answer;
        QString expected;
    };
    // Yes leaves only the new header; No keeps the old record and writes a header after it. The
    // question names flow.xls although "flow" was chosen, so the extension is added before the
    // check for an existing file.
    for (const Case& c : {Case{Prompts::Yes, kHeaderTab + "\r\n"}, Case{Prompts::No, "old record\r\n" + kHeaderTab + "\r\n"}}) {
        SCOPED_TRACE(int(c.answer));
        writeFile(at("flow.xls"), "old record\r\n");
        test::ScopedPrompts prompts;
        prompts.expectOpenFile(at("flow"));
        prompts.expectMessage(c.answer, "Replace existing file - " + at("flow.xls") + "?");
        TotaliserLog log;
        ASSERT_TRUE(log.start(prompts));
        EXPECT_EQ(prompts.shown().at(1).buttons, Prompts::YesNoCancel);
        EXPECT_EQ(prompts.shown().at(1).icon, Prompts::Question);
        log.stop();
        EXPECT_EQ(contents(at("flow.xls")), c.expected);
    }

    // Cancel shows the dialog again; cancelling that ends without a log, the file untouched.
    writeFile(at("flow.xls"), "old record\r\n");
    test::ScopedPrompts prompts;
    prompts.expectOpenFile(at("flow.xls"));
    prompts.expectMessage(Prompts::Cancel, "Replace existing file");
    // A null name stands for a cancelled dialog, which ends the round of dialog and question.
    prompts.expectOpenFile(QString());
    TotaliserLog log;
    EXPECT_FALSE(log.start(prompts));
    EXPECT_FALSE(log.isLogging());
    EXPECT_EQ(panel(), kNoFile);
    EXPECT_EQ(contents(at("flow.xls")), "old record\r\n");
}

TEST_F(TotaliserLogTest, NoFileOrAFileThatCannotBeOpenedOrWrittenStopsTheLog)
{
    struct Case {
        const char* what;
        QString chosen;
        QString text;
    };
    // /dev/full opens normally but fails each write for lack of space, so the header write fails
    // rather than the open. The link's .txt name keeps the log from adding an extension.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), at("full.txt")));
    for (const Case& c : {Case{"dialog cancelled", QString(), kNoFile}, Case{"only blanks", QStringLiteral("   "), kNoFile},
                          Case{"a folder that does not exist", at("missing/flow"), kOpenFailed},
                          Case{"a file whose header cannot be written", at("full.txt"), kOpenFailed}}) {
        SCOPED_TRACE(c.what);
        test::ScopedPrompts prompts;
        prompts.expectOpenFile(c.chosen);
        // Only this case names something that exists, so only here is the replace question
        // expected.
        if (c.chosen == at("full.txt"))
            prompts.expectMessage(Prompts::No, "Replace existing file");
        TotaliserLog log;
        EXPECT_FALSE(log.start(prompts));
        EXPECT_FALSE(log.isLogging());
        EXPECT_EQ(panel(), c.text);
        EXPECT_FALSE(log.logPollRecord(2000));
    }
    EXPECT_FALSE(QFileInfo::exists(at("missing")));
}

TEST_F(TotaliserLogTest, ARecordThatCannotBeWrittenStopsTheLog)
{
    openFlowUnit();
    FillingDevice* device = nullptr;
    // The log owns the device once it is returned; the raw pointer is just for looking at it, and
    // is used only before the failing record stops the log.
    TotaliserLog log([&device](const QString&) {
        auto d = std::make_unique<FillingDevice>(kHeaderTab.size() + 2);  // room for the header only
        device = d.get();
        return d;
    });
    test::ScopedPrompts prompts;
    prompts.expectOpenFile(at("flow"));
    ASSERT_TRUE(log.start(prompts));
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(QString::fromLatin1(device->data()), kHeaderTab + "\r\n");
    EXPECT_FALSE(log.logPollRecord(2000));
    EXPECT_FALSE(log.isLogging());
    EXPECT_EQ(panel(), kOpenFailed);
}

TEST_F(TotaliserLogTest, APollRecordIsWrittenEvenWhenTheUnitIsSilent)
{
    openFlowUnit();
    test::ScopedPrompts prompts;
    prompts.expectOpenFile(at("flow.txt"));
    TotaliserLog log;
    ASSERT_TRUE(log.start(prompts));
    // With no reply, numbers stay at -1 and texts empty: distance -0.001, head 2000 - (-1) = 2001
    // mm, flows and totals -0.1. The record still counts.
    line.sim.faults().add(Fault::silence());
    EXPECT_TRUE(log.logPollRecord(2000));
    EXPECT_EQ(log.count(), 1);
    log.stop();
    EXPECT_TRUE(contents(at("flow.txt")).endsWith("\r\n1;-0.001;2.001;;;;;-0.1;-0.1;-0.1;-0.1\r\n"));
}

TEST_F(TotaliserLogTest, TheWindowsCycleReadsTheLowLevelOnceAndWritesOnlyWhatTheRecordGave)
{
    openFlowUnit();  // LowLevel 2000 mm in register 12, distance 480 mm
    test::ScopedPrompts prompts;
    prompts.expectOpenFile(at("flow.txt"));
    TotaliserLog log;
    ASSERT_TRUE(log.start(prompts));
    // Kept by the caller and passed to each cycle; this is what carries the low level from one
    // cycle to the next.
    TotaliserLowLevel low;

    // No record: nothing written, the count stays; the low level is not yet read either.
    line.sim.faults().add(Fault::silence());
    // True although nothing was written: a silent unit does not end the log.
    EXPECT_TRUE(log.logCycle(low));
    EXPECT_EQ(panel(), "Burst read flow failed");
    EXPECT_TRUE(history().join('|').contains("Read low level failed."));
    EXPECT_EQ(low.mm, 10000);
    EXPECT_EQ(log.count(), 0);

    // The clock alone silent: a record with empty NewDate and NewTime.
    line.sim.faults().clear();
    // Limited to the clock register, so the low level and the rest of the record are still read.
    line.sim.faults().add(Fault::silence().at(RegClockNow));
    EXPECT_TRUE(log.logCycle(low));
    EXPECT_TRUE(low.read);
    EXPECT_EQ(low.mm, 2000);
    EXPECT_TRUE(history().join('|').contains("Read current date and time failed.Burst read new date and time failed."));
    EXPECT_EQ(panel(), "Logging Totaliser 1...");

    line.sim.faults().clear();
    // Marks the reads made so far, so that the next check sees those of the third cycle alone.
    const qsizetype reads = line.readAddresses().size();
    EXPECT_TRUE(log.logCycle(low));
    EXPECT_EQ(line.readAddresses().mid(reads), (QList<int>{2531, 2563}));  // register 12 not again
    log.stop();
    // mid(1) drops the header, and the empty last entry comes from the final "\r\n". The silent
    // first cycle left no line, so numbering starts at 1 with the second.
    EXPECT_EQ(contents(at("flow.txt")).split("\r\n").mid(1),
              (QStringList{"1;0.480;1.520;12/12/26;23:05:00;;;1234.5;1234.5;100000.0;2500000.0",
                           "2;0.480;1.520;12/12/26;23:05:00;12/12/26;23:05:09;1234.5;1234.5;100000.0;2500000.0", ""}));
}
