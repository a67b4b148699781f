/*
 * Sets up a serial meter, logs its IQ readings on a timer, and runs two loops that read device
 * registers until told to stop. Waits inside these jobs let events run, so a click, a log tick or
 * the closing of the window can arrive in the middle; that is why flags and toggle positions are
 * checked again after waits. Form_Unload raises the unload flag, which ends the loops at their
 * next check, and a counter of running operations leads to idle() when the last one ends. The
 * meter port and the log file stay open between calls.
 */
#include "service/ReadingTest.h"

#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/NumberReader.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "platform/windows/Prompts.h"

#include <QDir>
#include <QFileInfo>

namespace vz::service {

namespace {

const QString kMeterSettings = QStringLiteral("9600,N,8,1");
const QString kReadingTestCrLf = QStringLiteral("\r\n");
// Pause between commands: meterAttempt waits at least this long before it sends the next one.
constexpr int kStepMs = 200;
constexpr int kMeasureMs = 500;
constexpr int kReplyLength = 14;
constexpr int kReplyPolls = 10;
constexpr int kOpenSettleMs = 500;
constexpr int kFlushMs = 100;
constexpr int kValueWaitMs = 500;
// A reading that came back within this time let no events through: a pause follows.
constexpr int kInstantMs = 20;
constexpr int kPauseMs = 100;

// A wait after which the meter's reply is read: the whole time, with events running (under a
// test clock the real I/O gets its grace).
void replyWait(int ms)
{
    // The condition is never true, so the wait runs to its time limit instead of ending early.
    waitUntil(ms, [] { return false; });
}

QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
}

}  // namespace

// Counts an operation for the length of a scope; the last one to end says the logic is idle.
class ReadingTest::Busy {
public:
    explicit Busy(ReadingTest& t)
        : t_(t)
    {
        // A count rather than a flag, because operations can nest: a log tick that runs inside a
        // wait of the read test takes it through 1, 2, 1, 0, and idle() comes once, at 0.
        ++t_.busy_;
    }
    ~Busy()
    {
        // Done in the destructor, so early returns and exceptions are counted too.
        if (--t_.busy_ == 0)
            emit t_.idle();
    }
    // A copy would lower the counter a second time without having raised it.
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    ReadingTest& t_;
};

ReadingTestView::~ReadingTestView() = default;

std::optional<QString> IqValueText(const QString& reply)
{
    // Drops the echoed command up to the question mark, then cuts two characters before the equals
    // sign, where the line end stands. For "VAL1?4.002", CR, LF, "=>" the sign is at index 7 after
    // the mark, so the first 5 characters, "4.002", remain.
    const qsizetype q = reply.indexOf(QLatin1Char('?'));
    const QString text = q >= 0 ? reply.mid(q + 1) : reply;
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    // A reply without the sign gives -1 and is refused by the same test as one with no room for
    // two characters before it.
    if (eq < 2)
        return std::nullopt;
    const QString value = text.left(eq - 2);
    if (!StartsWithNumber(value))
        return std::nullopt;
    return value;
}

QString IqLogPathFor(const QString& chosen)
{
    const QFileInfo info(chosen);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last dot counts: "run.1.csv" becomes "run.1.txt" in the same folder.
    const QString cut = dot >= 0 ? name.left(dot + 1) : QString();
    return QDir(info.absolutePath()).filePath(cut + QStringLiteral("txt"));
}

QString IqLogLine(const QDateTime& at, double value)
{
    // The order of the fields and the separator must stay in step with the header line that
    // OpenTestLogFile writes.
    return at.toString(QStringLiteral("dd/MM/yyyy")) + QLatin1Char(';') + at.toString(QStringLiteral("hh:mm:ss"))
        + QLatin1Char(';') + FormatGeneral(value);
}

QString MeterPortName(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // A number names the port by its number: a whole one from 1 to 255, never rounded ("1.5"
    // names no port).
    if (NumericText(t)) {
        // Typed numbers start at 1 and device names at 0, so "3" gives ttyS2. "0" and "256" give
        // an empty name, which openMeterPort reports as no port chosen. Text that is no number,
        // such as "ttyUSB0", is returned as typed further down.
        const std::optional<double> number = NumericText(t, NumberRule::Whole);
        return number && *number >= 1 && *number <= 255 ? QStringLiteral("ttyS%1").arg(int(*number) - 1) : QString();
    }
    return t;
}

ReadingTest::ReadingTest(ReadingTestView& view, QObject* parent)
    : QObject(parent)
    , view_(view)
{
    connect(&tmrLog_, &ClockTimer::timeout, this, &ReadingTest::tmrLog_Timer);
}

ReadingTest::~ReadingTest()
{
    // Covers an owner that has not called Form_Unload itself; after an earlier call this one does
    // nothing.
    Form_Unload();
}

// ---- The meter

bool ReadingTest::openMeterPort(QString* error)
{
    const QString name = MeterPortName(view_.commPortText());
    if (name.isEmpty()) {
        *error = QStringLiteral("No serial port has been chosen for the meter.");
        return false;
    }
    meter_.setPortName(name);
    meter_.setSettings(kMeterSettings);
    // The port has no DTR line on some systems (a pty): the open goes on without it.
    meter_.setDTREnable(false);
    if (!meter_.open()) {
        *error = meter_.lastErrorText();
        return false;
    }
    return true;
}

void ReadingTest::send(const QString& command)
{
    // The carriage return ends the command for the meter.
    meter_.output((command + QLatin1Char('\r')).toLatin1());
}

QString ReadingTest::received()
{
    // Reading takes the bytes out of the buffer, so callers also use this just to discard old
    // answers.
    return QString::fromLatin1(meter_.input());
}

// Makes one try at setting rate and range, then asks for both and looks for them in the answers. A
// port that cannot be opened is thrown as a QString, which leaves the retry loop in mAMeterProp,
// so no second attempt follows.
bool ReadingTest::meterAttempt(const QString& rate, uint8_t range, int& polls)
{
    // 1.
    if (!meter_.isOpen()) {
        // Opening and the two set-up commands happen only while the port is closed; with an open
        // port the attempt starts at the rate.
        QString error;
        if (!openMeterPort(&error))
            throw error;
        WaitMs(kStepMs);
        send(QStringLiteral("ADC"));
        WaitMs(kStepMs);
        send(QStringLiteral("FIXED"));
    }
    // 2. The answers so far are thrown away before the reading.
    WaitMs(kStepMs);
    send(QStringLiteral("RATE ") + rate);
    WaitMs(kStepMs);
    send(QStringLiteral("Range ") + QString::number(range));
    replyWait(kStepMs);
    received();
    WaitMs(kStepMs);
    send(QStringLiteral("MEAS1?"));
    replyWait(kMeasureMs);
    // 3.
    while (meter_.inBufferCount() < kReplyLength && polls < kReplyPolls) {
        // Gives the remaining characters a little more time. The counter belongs to the caller, so
        // a silent meter cannot hold the loop for ever.
        WaitMs(0);
        ++polls;
    }
    // 4.
    bool ok = false;
    // The measured value itself is not used: the length of the reply shows that the meter answers,
    // and a shorter one leaves the result false without asking further.
    QString reply = received();
    if (reply.size() >= kReplyLength) {
        WaitMs(kStepMs);
        send(QStringLiteral("RATE?"));
        replyWait(kStepMs);
        reply = received();
        if (reply.contains(rate)) {
            WaitMs(kStepMs);
            send(QStringLiteral("Range1?"));
            replyWait(kStepMs);
            reply = received();
            ok = reply.contains(QString::number(range));
        }
    }
    // 5.
    WaitMs(kStepMs);
    return ok;
}

bool ReadingTest::mAMeterProp(const QString& rate, uint8_t range)
{
    Busy busy(*this);
    // Shared by both attempts and not reset between them: if the first used 4 of the 10 polls, the
    // second has 6 left.
    int polls = 0;
    try {
        for (int attempt = 0; attempt < 2; ++attempt) {
            if (meterAttempt(rate, range, polls))
                return true;
            // The window may have been closed during the waits. Another attempt would open the
            // port again after Form_Unload had closed it.
            if (unloaded_)
                return false;
        }
    } catch (const QString& error) {
        SetStatusPanel(error);
    }
    return false;
}

void ReadingTest::cmdIniMeter_Click()
{
    // If the port could not be opened, its error is already on the panel, so this text is added
    // after it instead of replacing it.
    if (!mAMeterProp(QStringLiteral("M"), 1) && !unloaded_)
        AppendStatusPanel(QStringLiteral(" Initialise Fluke failed: the meter did not confirm rate and range."));
}

// ---- The IQ log

void ReadingTest::closeLog()
{
    tmrLog_.stop();
    if (log_.isOpen())
        log_.close();
}

void ReadingTest::releaseLog()
{
    // The toggle must be up before the handler runs, because the handler reads its position: up
    // closes the log, down would start a new one.
    view_.setLogDown(false);
    togLog_Click();
}

// Returns true with log_ open and its header written, so the caller may start the timer. The ways
// out with false go through releaseLog(), which puts up the toggle, resets the caption and leaves
// the caller nothing to undo. Cancel at the replace question leads back to the file dialog.
bool ReadingTest::OpenTestLogFile()
{
    Prompts& prompts = Prompts::instance();
    for (;;) {
        // 3.
        const QString chosen = prompts.openOrNewFile(QStringLiteral("Open Log File"),
                                                     QStringLiteral("Log Files (*.TXT)|*.txt|All Files (*.*)|*.*"));
        if (chosen.isEmpty()) {
            releaseLog();
            return false;
        }
        // 4. The file written is the chosen name with "txt" after its last dot; only that file is
        //    ever replaced.
        const QString path = IqLogPathFor(chosen);
        // 5.
        if (QFileInfo::exists(path)) {
            const Prompts::Result answer = prompts.message(QStringLiteral("Replace existing file - ") + path + QLatin1Char('?'),
                                                           Prompts::YesNoCancel, Prompts::Question);
            if (answer == Prompts::Cancel)
                continue;
            // With No the old file stays, and the append mode below adds a new header and the new
            // lines after its content.
            if (answer == Prompts::Yes) {
                QFile old(path);
                if (!old.remove()) {
                    prompts.message(old.errorString(), Prompts::OKOnly, Prompts::Exclamation);
                    releaseLog();
                    return false;
                }
            }
        }
        // 6.
        log_.setFileName(path);
        if (!log_.open(QIODevice::WriteOnly | QIODevice::Append)) {
            prompts.message(QStringLiteral("%1: %2").arg(path, log_.errorString()), Prompts::OKOnly, Prompts::Exclamation);
            releaseLog();
            return false;
        }
        // 7.
        log_.write("Date;Time;IQ\r\n");
        // Flushed at once, as is each reading later, so that lines do not wait in the program's
        // buffer until the log is closed.
        log_.flush();
        shell().gbDataLogOpen = true;
        view_.setLogCaption(QStringLiteral("End Log"));
        return true;
    }
}

void ReadingTest::togLog_Click()
{
    if (view_.logDown()) {
        if (unloaded_) {
            view_.setLogDown(false);
            return;
        }
        // The interval box must hold a whole number of milliseconds ("4abc" or "1,5" is not
        // one): refused before a log file is asked for, the toggle goes up again.
        const std::optional<double> typed = NumericText(view_.timeOutText(), NumberRule::Whole);
        if (!typed) {
            view_.setLogDown(false);
            SetStatusPanel(QStringLiteral("Time Interval must be a whole number of milliseconds."));
            return;
        }
        view_.setLogCaption(QStringLiteral("Logging..."));
        silentTicks_ = 0;
        if (!OpenTestLogFile())
            return;
        // An interval of 0 gives no ticks.
        const double interval = *typed;
        // The upper limit is the largest value an int holds, which the cast needs. A larger number
        // or a negative one is treated like 0: the log is open but gets no ticks.
        if (interval >= 1 && interval <= 2147483647.0)
            tmrLog_.start(int(interval));
        return;
    }
    view_.setLogCaption(QStringLiteral("LOG Data"));
    closeLog();
}

void ReadingTest::endLogging(const QString& text)
{
    SetStatusPanel(text);
    // The user may have released the toggle during a wait; the log is closed by then and must not
    // be released again.
    if (view_.logDown())
        releaseLog();
}

void ReadingTest::tmrLog_Timer()
{
    // Stops a late tick before it can open the port again after Form_Unload has closed it.
    if (!view_.logDown() || !log_.isOpen() || unloaded_)
        return;
    Busy busy(*this);
    // 1. 2.
    SetStatusPanel(QStringLiteral("Reading IQ"));
    // The first tick opens the port if the meter was not initialised before. A failure ends the
    // log here instead of repeating the error at the next tick.
    if (!meter_.isOpen()) {
        QString error;
        if (!openMeterPort(&error)) {
            endLogging(QStringLiteral("Logging ended: ") + error);
            return;
        }
        WaitMs(kOpenSettleMs);
    }
    // 3. 4.
    received();
    WaitMs(kFlushMs);
    // Older input was discarded before this, so that the reply read below belongs to this
    // question.
    send(QStringLiteral("VAL1?"));
    replyWait(kValueWaitMs);
    const QString reply = received();
    // 5. 6.
    SetStatusPanel(QStringLiteral("Substract IQ from reading"));
    const std::optional<QString> value = IqValueText(reply);
    if (!value) {
        // Counts ticks without a value in a row. A good reading sets it back to 0, so single gaps
        // do not end the log; the count is raised before the comparison, so the log ends on tick
        // number kSilentTicksToEnd itself.
        if (++silentTicks_ >= kSilentTicksToEnd)
            endLogging(QStringLiteral("Logging ended: the meter gave no reading %1 times in a row.").arg(silentTicks_));
        else
            SetStatusPanel(QStringLiteral("No reading from the meter."));
        return;
    }
    silentTicks_ = 0;
    // 7. The toggle may have been released while the tick waited.
    if (!log_.isOpen())
        return;
    // The time in the line is that of writing, after the waits. IqValueText has already made sure
    // that the text starts with a number.
    log_.write((IqLogLine(QDateTime::currentDateTime(), LeadingNumber(*value)) + kReadingTestCrLf).toLatin1());
    log_.flush();
    WaitMs(kStepMs);
}

// ---- The read test and the reset loop

void ReadingTest::pace(qint64 startedMs)
{
    // A read that fails after 3 ms is followed by the 100 ms pause; one that took 250 ms is not.
    // Without the pause, a run of instant failures would keep the window from handling the click
    // that stops the loop.
    if (Clock::instance().nowMs() - startedMs < kInstantMs)
        WaitMs(kPauseMs);
}

// Repeats one register read until stopped and returns the length of the failure run still open at
// the end, which is 0 if the last read was good. The counter f is also the index of the next free
// slot in failList_; the loop stops once the list is full, which keeps that index in range.
int32_t ReadingTest::RunReadTest()
{
    // 1.
    dNoOfTests_ = 0;
    dTotalFailed_ = 0;
    blStopTest_ = false;
    failList_.fill(FailEntry{});
    int32_t f = 0;
    bool pending = false;
    // 2.
    while (!blStopTest_ && !unloaded_) {
        dNoOfTests_ += 1;
        view_.setNoOfTest(0, FormatGeneral(dNoOfTests_));
        const qint64 started = Clock::instance().nowMs();
        if (ReadRegisters(shell().glDeviceID, kReadTestFirst, kReadTestCount)) {
            if (pending) {
                // A good read after failures moves the run into the error log: after three
                // failures, lines "1:" to "3:" with their times are added and the slots cleared.
                // Later good reads add nothing although pending stays set, because f is 0 again.
                QString lines;
                for (int i = 0; i < f; ++i) {
                    FailEntry& e = failList_[size_t(i)];
                    if (e.sIndex.trimmed().isEmpty())
                        continue;
                    lines += QString::number(e.sIndex.toInt() + 1) + QStringLiteral(": ") + e.sWhen + kReadingTestCrLf;
                    e = FailEntry{};
                }
                if (!lines.isEmpty())
                    view_.appendErrLog(lines);
            }
            view_.setNoOfTest(1, QStringLiteral("0"));
            f = 0;
        } else {
            pending = true;
            FailEntry& e = failList_[size_t(f)];
            // Stored from 0 and shown from 1. An empty sIndex marks a free slot, which the listing
            // code skips.
            e.sIndex = QString::number(f);
            e.sWhen = nowText();
            SetStatusPanel(QStringLiteral("Failed reading %1 on %2").arg(f + 1).arg(e.sWhen));
            // Counts over the whole test, while f starts again after a good read.
            dTotalFailed_ += 1;
            ++f;
            view_.setNoOfTest(1, QString::number(f));
            if (f >= kFailListSize)
                blStopTest_ = true;
        }
        pace(started);
    }
    if (!unloaded_)
        view_.setMessage(nowText());
    // 3.
    return f;
}

void ReadingTest::togTest_Click()
{
    if (!view_.testDown()) {
        // 2.
        view_.setTestCaption(QStringLiteral("Read Test"));
        // This click arrives during a wait of the running test, so it only raises the flag; the
        // loop ends after the read in progress, and the outer call then sets its own closing
        // caption.
        blStopTest_ = true;
        return;
    }
    // A press while the last test is still ending does not start a second one inside it.
    if (testRunning_ || unloaded_) {
        view_.setTestDown(false);
        return;
    }
    Busy busy(*this);
    testRunning_ = true;
    // 1.
    view_.setTestCaption(QStringLiteral("Reading..."));
    view_.setTestTime(0, QString());
    view_.setTestTime(1, QString());
    view_.setTestTime(0, nowText());
    const int32_t failed = RunReadTest();
    // Cleared before the unload check, so the flag does not stay set on that way out.
    testRunning_ = false;
    if (unloaded_)
        return;
    view_.setTestTime(1, nowText());
    SetStatusPanel(QStringLiteral("No. of reading failed: ") + QString::number(failed));
    view_.setTestCaption(QStringLiteral("Test Finished"));
}

void ReadingTest::togResetTx_Click()
{
    // Letting the toggle up needs no stop flag: the loop in the outer call looks at the toggle
    // itself before each read.
    if (!view_.resetDown()) {
        // 1.
        view_.setResetCaption(QStringLiteral("Reset Tx"));
        return;
    }
    // A quick release and press can arrive while the old loop is still in a read. The new press is
    // refused, and putting the toggle up lets that loop end.
    if (resetRunning_ || unloaded_) {
        view_.setResetDown(false);
        return;
    }
    Busy busy(*this);
    resetRunning_ = true;
    // 2.
    view_.setResetCaption(QStringLiteral("Resetting Tx ..."));
    view_.setErrLog(QString());
    view_.setNoOfTest(0, QStringLiteral("0"));
    view_.setNoOfTest(1, QStringLiteral("0"));
    long long n = 0;
    long long m = 0;
    // 3.
    while (view_.resetDown() && !unloaded_) {
        // Numbers the reads, so a failure of the fifth adds "5:  False". Failures neither end this
        // loop nor enter failList_.
        ++n;
        view_.setNoOfTest(0, QString::number(n));
        const qint64 started = Clock::instance().nowMs();
        if (!ReadRegisters(shell().glDeviceID, kResetTxFirst, kResetTxCount)) {
            view_.appendErrLog(QString::number(n) + QStringLiteral(":  False") + kReadingTestCrLf);
            ++m;
            view_.setNoOfTest(1, QString::number(m));
        }
        pace(started);
    }
    resetRunning_ = false;
}

void ReadingTest::cmdShowErrLog_Click()
{
    // The total covers the whole last test, but the lines show only failures that no good read has
    // followed, since RunReadTest clears the others. The text replaces what the error log held.
    QString text = QStringLiteral("Total Failed: ") + FormatGeneral(dTotalFailed_) + kReadingTestCrLf;
    for (const FailEntry& e : failList_) {
        if (!e.sIndex.trimmed().isEmpty())
            text += QString::number(e.sIndex.toInt() + 1) + QStringLiteral(": ") + e.sWhen + kReadingTestCrLf;
    }
    view_.setErrLog(text);
    view_.showErrLog();
}

void ReadingTest::Form_Unload()
{
    if (unloaded_)
        return;
    // The flags go up before the log and port are closed, so an operation still waiting finds them
    // set at its next check.
    unloaded_ = true;
    blStopTest_ = true;
    closeLog();
    meter_.close();
}

}  // namespace vz::service
