#include "service/DeviceTestLoggers.h"

#include "core/CoreState.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "link/ConnectionManager.h"
#include "platform/ports/CommPort.h"
#include "platform/system/Waiter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

#include <optional>

namespace vz::service {

namespace {

const QString kDeviceTestLoggersCrLf = QStringLiteral("\r\n");
constexpr int16_t kWriteEchoBytes = 8;  // a write's echo, which the test stream follows

// The old Trim: blanks only, line ends stay.
QString trimBlanks(const QString& text)
{
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text.at(first) == QLatin1Char(' '))
        ++first;
    while (last > first && text.at(last - 1) == QLatin1Char(' '))
        --last;
    return text.mid(first, last - first);
}

bool isBlank(const QString& text)
{
    return text.trimmed().isEmpty();
}

// A message at the top of the output box: the new text, CR LF, what the box held before.
void tell(TestLoggerView& view, const QString& text)
{
    view.setOutputText(text + kDeviceTestLoggersCrLf + view.outputText());
}

// An error during a run: panel 1's text, CR LF and the error's description at the top of the box.
void tellError(TestLoggerView& view, const QString& description)
{
    tell(view, StatusPanel() + kDeviceTestLoggersCrLf + description);
}

// The end of a run's message: the files its lines went to.
QString savedIn(const QStringList& paths)
{
    QStringList opened;
    for (const QString& p : paths)
        if (!p.isEmpty())
            opened << QDir::toNativeSeparators(p);
    return opened.isEmpty() ? QStringLiteral("No log file was written.")
                            : QStringLiteral("Saved in ") + opened.join(QStringLiteral(" and ")) + QStringLiteral(".");
}

// A wait through which the device's bytes arrive over the line (under a test clock the real
// I/O gets its grace).
void ioWait(int ms)
{
    waitUntil(ms, [] { return false; });
}

// The register exchange is held busy while a run reads the port itself.
class ExchangeLease {
public:
    ExchangeLease()
        : was_(core().mblQueryBusy)
    {
        core().mblQueryBusy = true;
    }
    ~ExchangeLease() { core().mblQueryBusy = was_; }
    ExchangeLease(const ExchangeLease&) = delete;
    ExchangeLease& operator=(const ExchangeLease&) = delete;

private:
    bool was_;
};

// A log file of a run, opened for appending in the current folder, or in the user's data folder
// when the current folder cannot be written. Every write is one block of text and a line break.
class TestLogFile {
public:
    bool open(const QString& name, QString* error)
    {
        file_.setFileName(QDir::current().filePath(name));
        if (file_.open(QIODevice::WriteOnly | QIODevice::Append))
            return true;
        *error = file_.fileName() + QStringLiteral(": ") + file_.errorString();
        const QString fallback = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        if (fallback.isEmpty() || !QDir().mkpath(fallback))
            return false;
        file_.setFileName(QDir(fallback).filePath(name));
        return file_.open(QIODevice::WriteOnly | QIODevice::Append);
    }
    void write(const QString& block)
    {
        if (!file_.isOpen())
            return;
        file_.write((block + kDeviceTestLoggersCrLf).toLatin1());
        file_.flush();
    }
    bool failed() const { return file_.isOpen() && file_.error() != QFileDevice::NoError; }
    QString errorText() const { return file_.errorString(); }
    // Where the run's lines went: the file's full path, empty when it could not be opened.
    QString path() const { return file_.isOpen() ? QFileInfo(file_).absoluteFilePath() : QString(); }
    void close() { file_.close(); }

private:
    QFile file_;
};

// The main serial port, opened when it is closed. Nothing (with the reason) when it cannot be.
CommPort* openMainPort(QString* error)
{
    CommPort* port = core().MSComm1;
    if (!port) {
        *error = QStringLiteral("The serial port is not available.");
        return nullptr;
    }
    if (port->isOpen())
        return port;
    const ShellState& sh = shell();
    port->setPortName(SerialPortName(sh.giCommPort, sh.gsCommPortName));
    if (!port->open()) {
        *error = port->lastErrorText();
        return nullptr;
    }
    WaitMs(100);
    return port;
}

// The device's stream reaches the program only on the serial port: over a direct line or a
// dial-up modem's data call.
bool serialConnection(TestLoggerView& view)
{
    const uint8_t type = shell().gbyCommType;
    if (type == 0 || type == 1)
        return true;
    const QString text = QStringLiteral("The test loggers need a serial connection (direct or dial-up modem).");
    ShowStatus(0, text);
    tell(view, text);
    return false;
}

// A test log begins: over a serial connection only (false otherwise), with the Stop box cleared
// and the main serial port taken; a port that cannot be had is told in the box and left null.
bool beginTestLog(TestLoggerView& view, QPointer<CommPort>& port)
{
    if (!serialConnection(view))
        return false;
    view.setStopLogChecked(false);
    QString why;
    port = openMainPort(&why);
    if (!port)
        tellError(view, why);
    return true;
}

QByteArray takeInput(CommPort* port)
{
    core().gvRxRaw = port->input();
    return core().gvRxRaw;
}

}  // namespace

TestLoggerView::~TestLoggerView() = default;

uint16_t VezDac(const VezFrame& f)
{
    return uint16_t(f[0] * 256 + f[1]);
}

uint32_t VezFreq(const VezFrame& f)
{
    return uint32_t(f[3]) * 65536 + uint32_t(f[4]) * 256 + f[5];
}

QString VezLogLine(int number, const VezFrame& f)
{
    QString line = VezTableLine(number, f) + QStringLiteral(",,,,,,,,,,");
    for (uint8_t b : f)
        line += QString::number(b) + QLatin1Char(',');
    return line;
}

QString VezTableLine(int number, const VezFrame& f)
{
    return QString::number(number) + QLatin1Char(',') + QString::number(VezDac(f)) + QLatin1Char(',')
        + QString::number(VezFreq(f));
}

VezDecoder::Blocks VezDecoder::decode(const QByteArray& read, int from, bool endAllowed)
{
    Blocks out;
    for (qsizetype p = from; p < read.size(); ++p) {
        bytes_[size_t(count_++)] = uint8_t(read.at(p));
        if (count_ < int(bytes_.size()))
            continue;
        ++number_;
        out.log += VezLogLine(number_, bytes_) + kDeviceTestLoggersCrLf;
        out.table += VezTableLine(number_, bytes_) + kDeviceTestLoggersCrLf;
        if (endAllowed && VezFreq(bytes_) == 65535)
            out.ended = true;
        count_ = 0;
    }
    return out;
}

QStringList AdcDecoder::decode(const QByteArray& read, int from)
{
    QStringList due;
    for (qsizetype p = from; p < read.size(); ++p) {
        const uint8_t b = uint8_t(read.at(p));
        text_ += QString::number(b) + QLatin1Char(',');
        ++bytes_;
        if (p == 0 || p % 2 != 0)
            continue;
        text_ += QString::number(b * 256 + uint8_t(read.at(p - 1)));
        ++line_;
        if (bytes_ < kAdcBytesPerWrite) {
            text_ += kDeviceTestLoggersCrLf + QString::number(line_) + QStringLiteral(", ");
        } else {
            due << trimBlanks(text_);
            text_ = QString::number(line_) + QStringLiteral(", ");
            bytes_ = 0;
        }
    }
    return due;
}

QString DecimalList(const QByteArray& bytes, const QString& separator)
{
    QString text;
    for (char c : bytes)
        text += QString::number(uint8_t(c)) + separator;
    return text;
}

QString TestLogStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyMMdd_HHmmss"));
}

QString TestLogProgress(const QString& what, int count, int t)
{
    const QString head = what + QStringLiteral(" : ") + QString::number(count) + QStringLiteral(" Time lapsed : ");
    if (t <= 60)
        return head + QString::number(t) + QStringLiteral("s...");
    return head + FormatPicture(t / 60.0, QStringLiteral("0.00")) + QStringLiteral("min...");
}

namespace {

// The VEZ run's two files, "VEZ_LOG" and the time, with their title lines; a file that cannot be
// opened is told and the run goes on without it.
void openVezLogs(TestLoggerView& view, TestLogFile& log, TestLogFile& table)
{
    QString why;
    const QString name = QStringLiteral("VEZ_LOG") + TestLogStamp();
    if (!log.open(name + QStringLiteral(".log"), &why))
        tellError(view, why);
    if (!table.open(name + QStringLiteral(".csv"), &why))
        tellError(view, why);
    log.write(QStringLiteral("#,DAC,Freq,,,,,,,,,,Data1,Data2,Data3,Data4,Data5,Data6,Data7"));
    table.write(QStringLiteral("#,DAC,Freq"));
}

// Decoded VEZ blocks to their files, the table's lines also to the box; a failed write is told.
void writeVezBlocks(TestLoggerView& view, TestLogFile& log, TestLogFile& table, const VezDecoder::Blocks& blocks)
{
    if (!isBlank(blocks.log))
        log.write(blocks.log);
    if (!isBlank(blocks.table)) {
        table.write(blocks.table);
        view.setOutputText(blocks.table);
    }
    if (log.failed() || table.failed())
        tellError(view, log.failed() ? log.errorText() : table.errorText());
}

// The VEZ frames as they come, once a second, until the unit's end, a closed port, the cycles'
// end or the user's stop; true when the user stopped.
bool logVezFrames(TestLoggerView& view, const QPointer<CommPort>& port, TestLogFile& log, TestLogFile& table,
                  VezDecoder& decoder)
{
    for (int t = 0; t < kTestLogCycles; ++t) {
        ShowStatus(0, TestLogProgress(QStringLiteral("Data"), decoder.frames(), t));
        if (!port || !port->isOpen()) {
            tellError(view, QStringLiteral("The serial port was closed."));
            return false;
        }
        if (port->inBufferCount() > 0) {
            const QByteArray read = takeInput(port);
            view.setOutputText(QString());
            const VezDecoder::Blocks blocks = decoder.decode(read, 0, true);
            writeVezBlocks(view, log, table, blocks);
            if (blocks.ended)
                return false;
        }
        ioWait(1000);
        if (view.stopLogChecked())
            return true;
    }
    return false;
}

} // namespace

bool LogVezData(TestLoggerView& view, int32_t address, int32_t value)
{
    QPointer<CommPort> port;
    if (!beginTestLog(view, port))
        return false;
    // The write goes out once on a quiet line (a second one would start the stream again), and is
    // done when its echo comes, as an exchange's reply would be taken: the stream behind the echo
    // does not make it another request's. Without a port it fails and says so.
    const bool built = CMD6PackData(shell().glDeviceID, kFnWrite, address, value);
    const QByteArray request = core().gbyTxBuf;
    ExchangeLease lease;
    const StreamHead head = built ? SendForStream(request, kWriteEchoBytes, 1) : StreamHead{};
    if (!head.answered) {
        tell(view, QStringLiteral("Failed to write data. Data sent : ") + DecimalList(request.left(8), QStringLiteral(", ")));
        return false;
    }

    TestLogFile log;
    TestLogFile table;
    openVezLogs(view, log, table);
    // What came behind the echo; when nothing did within the reply wait, what comes in 20 ms.
    QByteArray read = head.bytes.mid(kWriteEchoBytes);
    if (read.isEmpty()) {
        ioWait(20);
        if (port && port->inBufferCount() > 0)
            read = takeInput(port);
    }
    core().gvRxRaw = read;
    if (read.isEmpty()) {
        tell(view, QStringLiteral("Nothing received after 20ms..."));
        log.close();
        table.close();
        return false;
    }

    VezDecoder decoder;
    const QString ini = QStringLiteral("The ini char is ") + QString::number(uint8_t(read.at(0)));
    view.setOutputText(ini);
    log.write(ini);
    writeVezBlocks(view, log, table, decoder.decode(read, 1, false));

    ioWait(100);
    const bool stopped = logVezFrames(view, port, log, table, decoder);
    // The end replaces the last cycle's count on panel 1 and names the files the frames went to.
    const QString end = stopped ? QStringLiteral("Logging stopped.") : QStringLiteral("No more data received.");
    tell(view, savedIn({log.path(), table.path()}));
    tell(view, end);
    ShowStatus(0, end + QStringLiteral(" Data : ") + QString::number(decoder.frames()) + QStringLiteral(" - ")
                      + savedIn({log.path(), table.path()}));
    log.close();
    table.close();
    return true;
}

namespace {

// The ADC test's write request, built once the line is free; nothing (the reason told) when it
// cannot be built or the port closed meanwhile.
std::optional<QByteArray> adcTestRequest(TestLoggerView& view, const QPointer<CommPort>& port, int32_t address,
                                         int32_t value)
{
    if (!CMD6PackData(shell().glDeviceID, kFnWrite, address, value)) {
        tellError(view, core().lastFailureText.isEmpty() ? QStringLiteral("The request could not be built.")
                                                         : core().lastFailureText);
        return std::nullopt;
    }
    const QByteArray request = core().gbyTxBuf;
    WaitMs(0);
    if (!port) {
        tellError(view, QStringLiteral("The serial port was closed."));
        return std::nullopt;
    }
    return request;
}

// The reply's prefix (the write's echo and the stream's first byte), logged and shown; false
// (told, the log closed) when nothing or only the prefix came. read: what came with it.
bool takeAdcPrefix(TestLoggerView& view, TestLogFile& log, const QByteArray& read)
{
    core().gvRxRaw = read;
    if (read.isEmpty()) {
        tell(view, QStringLiteral("Nothing is received."));
        log.close();
        return false;
    }
    const QString prefix = DecimalList(read.left(kAdcPrefixBytes), QStringLiteral(","));
    log.write(prefix);
    tell(view, QStringLiteral("Data Response : ") + prefix);
    if (read.size() <= kAdcPrefixBytes + 1) {
        tell(view, QStringLiteral("Only prefix is received..."));
        log.close();
        return false;
    }
    return true;
}

// The blocks of the first read after its prefix, then the blocks as they come, once a second,
// until two quiet seconds, the user's stop or the cycles' end; false when the log could not be
// written.
bool logAdcBlocks(TestLoggerView& view, const QPointer<CommPort>& port, TestLogFile& log, AdcDecoder& decoder,
                  QByteArray read)
{
    const auto decode = [&](int from) {
        for (const QString& block : decoder.decode(read, from))
            log.write(block);
        return !log.failed();
    };
    bool ok = decode(kAdcPrefixBytes);
    ioWait(100);
    int quiet = 0;
    for (int j = 0; ok && j < kTestLogCycles; ++j) {
        ShowStatus(0, TestLogProgress(QStringLiteral("Block"), decoder.line(), j));
        if (port && port->inBufferCount() > 0) {
            read = takeInput(port);
            ok = decode(0);
            quiet = 0;
        } else {
            ++quiet;
        }
        ioWait(1000);
        if (quiet > 1) {
            AppendStatusPanel(QStringLiteral(" - No more data received after 2s"));
            break;
        }
        if (view.stopLogChecked()) {
            AppendStatusPanel(QStringLiteral(" - Logging stopped"));
            break;
        }
    }
    return ok;
}

} // namespace

bool LogAdcTest(TestLoggerView& view, int32_t address, int32_t value)
{
    QPointer<CommPort> port;
    if (!beginTestLog(view, port) || !port)
        return false;
    const std::optional<QByteArray> request = adcTestRequest(view, port, address, value);
    if (!request)
        return false;
    ExchangeLease lease;
    // The write goes out on a quiet line, and its echo is paired with it as an exchange's reply
    // is: what an earlier request's late reply left on the line is never taken for the prefix.
    const StreamHead head = SendForStream(*request, kWriteEchoBytes, 1);
    if (!head.sent) {
        tellError(view, port ? port->lastErrorText() : QStringLiteral("The serial port was closed."));
        return false;
    }
    const QByteArray& read = head.bytes;
    tell(view, QStringLiteral("Data sent : ") + DecimalList(*request, QStringLiteral(", ")));

    TestLogFile log;
    QString why;
    if (!log.open(QStringLiteral("ADC_Test") + TestLogStamp() + QStringLiteral(".log"), &why)) {
        tellError(view, why);
        return false;
    }
    log.write(QStringLiteral("#, B1, B2, W"));

    if (!takeAdcPrefix(view, log, read))
        return false;
    AdcDecoder decoder;
    if (!logAdcBlocks(view, port, log, decoder, read)) {
        tellError(view, log.errorText());
        log.close();
        return false;
    }
    if (!isBlank(decoder.text())) {
        log.write(decoder.text());
        tell(view, decoder.text());
    }
    // The end names the file the blocks went to, on panel 1 after the reason the run ended and at
    // the top of the box, as the VEZ logger's end does.
    const QString saved = savedIn({log.path()});
    log.close();
    tell(view, saved);
    AppendStatusPanel(QStringLiteral(" - ") + saved);
    return true;
}

}  // namespace vz::service
