// The reading test window's rules: the meter's set-up and the IQ log against the simulated bench
// meter on a pty, the read test and the reset loop against the simulator on the serial line,
// with a plain C++ view, on the virtual clock.

#include "ParameterLineFixture.h"

#include "benchmeter.h"
#include "core/NumberFormat.h"
#include "service/ReadingTest.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace vz;
using namespace vz::service;
using namespace vz::test;

namespace {

// Stands in for the window: what the logic sets is kept in plain fields, and the toggles are plain
// flags. Changing a flag calls no handler, so a test sets the flag first and then calls the click
// method itself, in the order a real click would give.
struct FakeTestView final : ReadingTestView {
    QString commPortText() const override { return port; }
    QString timeOutText() const override { return interval; }
    bool logDown() const override { return log; }
    void setLogDown(bool d) override { log = d; }
    void setLogCaption(const QString& t) override { logCaption = t; }
    bool testDown() const override { return test; }
    void setTestDown(bool d) override { test = d; }
    void setTestCaption(const QString& t) override { testCaption = t; }
    bool resetDown() const override { return reset; }
    void setResetDown(bool d) override { reset = d; }
    void setResetCaption(const QString& t) override { resetCaption = t; }
    void setNoOfTest(int i, const QString& t) override
    {
        noOfTest[size_t(i)] = t;
        // The callback runs inside the reading loop, just after the count is shown. A test can
        // thus release a toggle at an exact reading, although the click that started the loop has
        // not yet returned.
        if (i == 0 && onReading)
            onReading(t.toInt());
    }
    void setTestTime(int i, const QString& t) override { testTime[size_t(i)] = t; }
    void setMessage(const QString& t) override { message = t; }
    void setErrLog(const QString& t) override { errLog = t; }
    void appendErrLog(const QString& t) override { errLog += t; }
    void showErrLog() override { errLogShown = true; }

    QString port = QStringLiteral("1");
    QString interval = QStringLiteral("1000");
    bool log = false, test = false, reset = false;
    QString logCaption, testCaption, resetCaption;
    std::array<QString, 2> noOfTest, testTime;
    QString message, errLog;
    bool errLogShown = false;
    std::function<void(int)> onReading;  // after labNoOfTest(0) shows a new count
};

// Two-digit fields with a four-digit year, without anchors, so that it can be placed inside longer
// patterns.
const QString kDateTime = QStringLiteral("\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d");

// The lines of a text ended by CR LF, without the last empty one.
QStringList crLfLines(const QByteArray& text)
{
    // Splitting "a\r\n" gives "a" and an empty part, which is dropped. Only one such part is
    // removed, so a stray blank line still counts, and an empty text gives an empty list.
    QStringList lines = QString::fromLatin1(text).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty result as an empty file, so the callers
    // compare the text or the number of lines.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool touch(const QString& path, const QByteArray& text = "x")
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

}  // namespace

TEST(ReadingTestRules, ReplyValueLogNameAndPort)
{
    // The expected value is text, not a number, because the digits are to be kept as the meter
    // sent them. Without a value the result must be nullopt, which differs from an empty string.
    struct ValueCase {
        const char* reply;
        std::optional<QString> value;
    };
    for (const ValueCase& c : {ValueCase{"+1.2000E-02\r\n=>\r\n", QStringLiteral("+1.2000E-02")},
                               ValueCase{"VAL1?+4.5E-3\r\n=>\r\n", QStringLiteral("+4.5E-3")},  // after the first "?"
                               ValueCase{"?>\r\n", std::nullopt},                                 // the meter refused
                               ValueCase{"+1.2000E-02\r\n", std::nullopt},                        // no prompt
                               ValueCase{"", std::nullopt},                                        // nothing came
                               ValueCase{"\r\n=>\r\n", std::nullopt},                              // no value before it
                               ValueCase{"OL\r\n=>\r\n", std::nullopt}})                           // not a number
        EXPECT_EQ(IqValueText(QString::fromLatin1(c.reply)), c.value) << c.reply;

    EXPECT_EQ(IqLogPathFor("/data/logs/iq.csv"), "/data/logs/iq.txt");
    EXPECT_EQ(IqLogPathFor("/data/logs/iq.txt"), "/data/logs/iq.txt");
    // Only the part after the last dot is replaced, so "a.b.c" keeps "a.b" and becomes "a.b.txt".
    EXPECT_EQ(IqLogPathFor("/data/logs/a.b.c"), "/data/logs/a.b.txt");
    EXPECT_EQ(IqLogPathFor("/data/logs/iq"), "/data/logs/txt");
    // A dot in a folder's name is not the file's.
    EXPECT_EQ(IqLogPathFor("/data/my.logs/iq"), "/data/my.logs/txt");

    // The day comes first, the numbers are padded to two digits and the fields are parted by
    // semicolons; the reading keeps a decimal point.
    EXPECT_EQ(IqLogLine(QDateTime(QDate(2026, 3, 5), QTime(9, 7, 2)), 0.01201), "05/03/2026;09:07:02;0.01201");

    // Port numbers count from 1 and the device names from 0, so 1 gives ttyS0 and 3 gives ttyS2.
    // Blanks around a number are ignored, text that is a device name passes unchanged, and 0 gives
    // an empty name.
    EXPECT_EQ(MeterPortName("1"), "ttyS0");
    EXPECT_EQ(MeterPortName(" 3 "), "ttyS2");
    EXPECT_EQ(MeterPortName("/dev/pts/7"), "/dev/pts/7");
    EXPECT_EQ(MeterPortName("ttyUSB0"), "ttyUSB0");
    EXPECT_EQ(MeterPortName(""), "");
    EXPECT_EQ(MeterPortName("0"), "");
    // A port number is whole: never rounded to another port.
    EXPECT_EQ(MeterPortName("1.5"), "");
    // A comma is taken as a decimal sign, so "2,0" is the whole number 2 and gives ttyS1, while
    // "1.5" is not whole and gives nothing.
    EXPECT_EQ(MeterPortName("2,0"), "ttyS1");
}

class ReadingTestMeter : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock.setRealGraceMs(200);
        QString error;
        ASSERT_TRUE(meter.open(&error)) << error.toStdString();
        // The logic opens whatever port the view names, so it is pointed at the simulated meter's
        // end of the pty before a test starts.
        view.port = meter.slavePath();
        ASSERT_TRUE(dir.isValid());
    }

    // Presses "Log Data" with the file dialog answering chosen.
    void pressLog(const QString& chosen)
    {
        // The file dialog opens inside the click, so its answer must be queued first. The flag is
        // also set before the call, because the same method starts or ends the log depending on
        // it.
        prompts.expectOpenFile(chosen, QStringLiteral("Open Log File"));
        view.log = true;
        logic.togLog_Click();
    }
    void releaseLog()
    {
        view.log = false;
        logic.togLog_Click();
    }

    ScopedVirtualClock clock;
    ScopedPrompts prompts;
    ScopedStatus status;
    sim::BenchMeterFrontEnd meter;
    QTemporaryDir dir;
    FakeTestView view;
    // Declared last on purpose of order: it holds a reference to the view, and members are
    // destroyed in reverse, so it goes before the view, the meter and the clock.
    ReadingTest logic{view};
};

TEST_F(ReadingTestMeter, SetUpSendsTheCommandsAt9600AndChecksRateAndRange)
{
    EXPECT_TRUE(logic.mAMeterProp(QStringLiteral("M"), 1));
    EXPECT_EQ(meter.received(), QStringList({"ADC @9600", "FIXED @9600", "RATE M @9600", "Range 1 @9600",
                                             "MEAS1? @9600", "RATE? @9600", "Range1? @9600"}));
    EXPECT_EQ(logic.msCommMMeter().settings(), "9600,N,8,1");

    // A silent meter fails both attempts; the open port is not set up again.
    meter.setSilent(true);
    logic.cmdIniMeter_Click();
    // The first seven commands are skipped. Each failed attempt sends three more and gives up at
    // the unanswered MEAS1?, without asking for rate or range. ADC and FIXED are absent because
    // they belong to opening the port.
    EXPECT_EQ(meter.received().mid(7), QStringList({"RATE M @9600", "Range 1 @9600", "MEAS1? @9600", "RATE M @9600",
                                                    "Range 1 @9600", "MEAS1? @9600"}));
    EXPECT_TRUE(status.history(1).last().endsWith("Initialise Fluke failed: the meter did not confirm rate and range."))
        << status.history(1).last().toStdString();

    // A port that cannot be opened gives its reason.
    ReadingTest other(view);
    view.port = dir.filePath("ttyNone");
    EXPECT_FALSE(other.mAMeterProp(QStringLiteral("M"), 1));
    EXPECT_TRUE(status.history(1).contains(QStringLiteral("Serial port %1 does not exist.").arg(view.port)));
}

TEST_F(ReadingTestMeter, LoggingWritesTheHeaderThenALinePerTick)
{
    const QString chosen = dir.filePath("iq.csv");
    ASSERT_TRUE(touch(chosen, "kept"));
    pressLog(chosen);
    EXPECT_EQ(view.logCaption, "End Log");
    EXPECT_TRUE(logic.timerActive());
    EXPECT_EQ(logic.timerInterval(), 1000);
    // At an interval of 1000 ms, 3500 ms covers three ticks and stops well before the fourth at
    // 4000 ms. The file therefore holds the header and 3 readings.
    WaitMs(3500);  // ticks at 1, 2 and 3 s
    releaseLog();
    EXPECT_EQ(view.logCaption, "LOG Data");
    EXPECT_FALSE(logic.logOpen());
    EXPECT_TRUE(shell().gbDataLogOpen);  // the shared flag is left to the log that set it

    const QString path = dir.filePath("iq.txt");
    const QStringList lines = crLfLines(contents(path));
    ASSERT_EQ(lines.size(), 4) << contents(path).toStdString();
    EXPECT_EQ(lines[0], "Date;Time;IQ");
    const QStringList values{"0.012", "0.01201", "0.01202"};
    const QRegularExpression line(QStringLiteral("^\\d\\d/\\d\\d/\\d{4};\\d\\d:\\d\\d:\\d\\d;(.*)$"));
    for (int i = 1; i < 4; ++i) {
        const QRegularExpressionMatch m = line.match(lines[i]);
        ASSERT_TRUE(m.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(m.captured(1), values[i - 1]);
    }
    EXPECT_EQ(meter.received(), QStringList({"VAL1? @9600", "VAL1? @9600", "VAL1? @9600"}));
    EXPECT_EQ(contents(chosen), "kept");  // the chosen file is never touched
    const QStringList panel = status.history(1);
    EXPECT_TRUE(panel.contains("Reading IQ") && panel.contains("Substract IQ from reading"));

    // The log exists: No appends (a second header), Cancel asks for a file again, Yes replaces
    // the .txt only.
    prompts.expectOpenFile(chosen, QStringLiteral("Open Log File"));
    prompts.expectMessage(Prompts::No, QStringLiteral("Replace existing file - %1?").arg(path));
    // An interval of 0 keeps the timer off. The wait of 3000 ms that follows would have given
    // three readings at the earlier interval, so a longer file would show a timer still running.
    view.interval = QStringLiteral("0");  // no ticks
    view.log = true;
    logic.togLog_Click();
    EXPECT_FALSE(logic.timerActive());
    WaitMs(3000);
    releaseLog();
    // The 4 lines of the first log are kept and the second header is added as the fifth.
    EXPECT_EQ(crLfLines(contents(path)).size(), 5);
    EXPECT_EQ(crLfLines(contents(path)).last(), "Date;Time;IQ");

    // The four answers are queued in the order they are needed: file, Cancel, file again, Yes.
    // After Yes only the new header is left in the log, and the check that the queue is used up
    // shows that Cancel did lead back to the file dialog.
    prompts.expectOpenFile(chosen, QStringLiteral("Open Log File"));
    prompts.expectMessage(Prompts::Cancel, QStringLiteral("Replace existing file"));
    prompts.expectOpenFile(chosen, QStringLiteral("Open Log File"));
    prompts.expectMessage(Prompts::Yes, QStringLiteral("Replace existing file"));
    view.log = true;
    logic.togLog_Click();
    releaseLog();
    EXPECT_EQ(contents(path), "Date;Time;IQ\r\n");
    EXPECT_EQ(contents(chosen), "kept");
    prompts.checkAllUsed();

    // A cancelled dialog releases the toggle and opens nothing.
    prompts.expectOpenFile(QString(), QStringLiteral("Open Log File"));
    view.log = true;
    logic.togLog_Click();
    EXPECT_FALSE(view.log);
    EXPECT_EQ(view.logCaption, "LOG Data");
    EXPECT_FALSE(logic.logOpen());
}

TEST_F(ReadingTestMeter, ASilentMeterEndsLoggingWithAText)
{
    meter.setSilent(true);
    pressLog(dir.filePath("silent.txt"));
    // Long enough for three ticks without an answer. The third failure in a row ends the log,
    // releases the toggle and stops the timer by itself; the file keeps its header and no reading
    // lines.
    WaitMs(5000);
    EXPECT_FALSE(view.log);
    EXPECT_EQ(view.logCaption, "LOG Data");
    EXPECT_FALSE(logic.logOpen());
    EXPECT_FALSE(logic.timerActive());
    EXPECT_TRUE(status.history(1).contains("No reading from the meter."));
    EXPECT_EQ(status.history(1).last(), "Logging ended: the meter gave no reading 3 times in a row.");
    EXPECT_EQ(contents(dir.filePath("silent.txt")), "Date;Time;IQ\r\n");
}

class ReadingTestLine : public ParameterLineFixture {
protected:
    FakeTestView view;
    ReadingTest logic{view};
};

TEST_F(ReadingTestLine, FailuresAreLoggedWhenAReadingSucceedsAgain)
{
    openUnit();
    // The first three reads fail and the fourth succeeds, which makes the logic write out the
    // stored failures. The callback then releases the test at reading 5, so a second good reading
    // is also covered.
    line.sim.faults().add(sim::Fault::badCrc().at(kReadTestFirst).count(3));
    view.onReading = [this](int n) {
        if (n == 5) {
            view.test = false;
            logic.togTest_Click();
        }
    };
    view.test = true;
    // This call returns only when the loop has ended, through the nested click made by the
    // callback, so the checks below see the finished state.
    logic.togTest_Click();

    EXPECT_EQ(logic.dNoOfTests(), 5);
    EXPECT_EQ(logic.dTotalFailed(), 3);
    const QStringList lines = crLfLines(view.errLog.toLatin1());
    ASSERT_EQ(lines.size(), 3) << view.errLog.toStdString();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1: %2$").arg(i + 1).arg(kDateTime)).match(lines[i]).hasMatch())
            << lines[i].toStdString();
    // The success at reading 4 sets the shown count of failures in a row back to 0, while the
    // total stays at 3.
    EXPECT_EQ(view.noOfTest[1], "0");
    EXPECT_EQ(view.testCaption, "Test Finished");
    EXPECT_FALSE(view.testTime[0].isEmpty());
    EXPECT_FALSE(view.testTime[1].isEmpty());
    EXPECT_FALSE(view.message.isEmpty());
    EXPECT_EQ(status.history(1).last(), "No. of reading failed: 0");
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Failed reading 3 on %1$").arg(kDateTime))
                    .match(status.history(1).value(status.history(1).size() - 2))
                    .hasMatch());
    // Every read asked for registers 124 to 129.
    for (const QString& frame : line.wire())
        EXPECT_EQ(frame.left(17), "01 03 00 7C 00 06");

    // The summary shows only failures not yet written.
    logic.cmdShowErrLog_Click();
    // The log text is replaced by the summary. The total still says 3, but no failure lines follow
    // because they were written when reading 4 succeeded.
    EXPECT_EQ(view.errLog, "Total Failed: 3\r\n");
    EXPECT_TRUE(view.errLogShown);
}

TEST_F(ReadingTestLine, AHundredFailuresInARowStopTheTest)
{
    openUnit();
    // No count is given, so the fault never runs out and no reading succeeds. The limit of 100 is
    // then the only thing that can end the loop.
    line.sim.faults().add(sim::Fault::badCrc().at(kReadTestFirst));
    view.test = true;
    logic.togTest_Click();
    EXPECT_EQ(logic.dNoOfTests(), 100);
    EXPECT_EQ(view.noOfTest[1], "100");
    EXPECT_EQ(status.history(1).last(), "No. of reading failed: 100");
    // The stored index starts at 0, so the hundredth failure is entry 99, while the text shown to
    // the user numbers it 100.
    EXPECT_EQ(logic.FailList()[99].sIndex, "99");
    EXPECT_TRUE(view.test);  // stopped by the count, the toggle still down
    logic.cmdShowErrLog_Click();
    const QStringList lines = crLfLines(view.errLog.toLatin1());
    // One line for the total and 100 for the failures, which no success has yet written out.
    ASSERT_EQ(lines.size(), 101);
    EXPECT_EQ(lines[0], "Total Failed: 100");
    EXPECT_TRUE(lines[100].startsWith("100: "));
}

TEST_F(ReadingTestLine, ResetLoopCountsFailuresUntilReleased)
{
    openUnit();
    line.sim.faults().add(sim::Fault::badCrc().at(kResetTxFirst).count(2));
    view.onReading = [this](int n) {
        if (n == 4) {
            view.reset = false;
            logic.togResetTx_Click();
        }
    };
    view.reset = true;
    logic.togResetTx_Click();
    EXPECT_EQ(view.errLog, "1:  False\r\n2:  False\r\n");
    EXPECT_EQ(view.noOfTest[0], "4");
    // Unlike the count of the read test, this one is not set back by a success: readings 3 and 4
    // are good and it still shows 2.
    EXPECT_EQ(view.noOfTest[1], "2");
    EXPECT_EQ(view.resetCaption, "Reset Tx");
    // The first 17 characters are six bytes in hex with five blanks between them. Unit 01 is asked
    // by function 03 for 4 registers from 0x0205, which is 517, so for registers 517 to 520.
    for (const QString& frame : line.wire())
        EXPECT_EQ(frame.left(17), "01 03 02 05 00 04");
}

// With no connection every reading fails at once without waiting for anything: the loops still
// let events through, so a release from a timer (a click) ends them.
TEST_F(ReadingTestLine, ReadingsThatFailAtOnceStillLetTheToggleBeReleased)
{
    // The test depends on there being no open port, since only then does a reading fail without
    // any waiting.
    ASSERT_TRUE(core().MSComm1.isNull());
    ClockTimer release;
    release.setSingleShot(true);
    QObject::connect(&release, &ClockTimer::timeout, [this] {
        view.reset = false;
        logic.togResetTx_Click();
    });
    // The timer has to be running before the click, because the click does not return until the
    // loop is released. It can fire only if the loop lets events through.
    release.start(1000);
    view.reset = true;
    logic.togResetTx_Click();
    EXPECT_FALSE(view.reset);
    const int n = view.noOfTest[0].toInt();
    // At least 2 readings show that a failure does not end the loop. At most 20 within 1000 ms
    // means a pause of roughly 50 ms or more after each.
    EXPECT_GE(n, 2);
    EXPECT_LE(n, 20);  // a pause after each: the loop does not spin
    EXPECT_EQ(view.noOfTest[1], view.noOfTest[0]);
    EXPECT_TRUE(view.errLog.startsWith("1:  False\r\n"));

    // The same timer is used again. If the old connection stayed, its next timeout would also call
    // the reset toggle's click in the middle of the read test.
    QObject::disconnect(&release, &ClockTimer::timeout, nullptr, nullptr);
    QObject::connect(&release, &ClockTimer::timeout, [this] {
        view.test = false;
        logic.togTest_Click();
    });
    release.start(1000);
    view.test = true;
    logic.togTest_Click();
    EXPECT_EQ(view.testCaption, "Test Finished");
    // Fewer than 100 shows that the release ended the test and not the limit on failures in a row.
    EXPECT_LT(logic.dNoOfTests(), 100);
}
