#include "logger/LogReplay.h"

#include "logger/ProbeLogger.h"
#include "logger/SdRecords.h"

#include "core/LeadingNumber.h"
#include "core/NumberFormat.h"
#include "core/Status.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace vz::logger {

namespace {

constexpr uint32_t kLampYellow = 0x00FFFF;
const QString kLineEnd = QStringLiteral("\r\n");
constexpr int kErrOverflow = 6;
constexpr int kErrSubscript = 9;
constexpr int kErrFileNotFound = 53;
// A block line holds the block number and the whole reply to a block request as the exchange
// handed it over, each followed by ",": address, function code, count byte and the block's 512
// bytes, then the CRC's two bytes on a serial line; a Modbus TCP or UDP reply comes without them.
constexpr int kBlockReplyBytes = 3 + 512;
constexpr int kCrcBytes = 2;
bool isBlockLineLength(qsizetype fields)
{
    return fields == 1 + kBlockReplyBytes || fields == 1 + kBlockReplyBytes + kCrcBytes;
}

struct Failure {
    int errNo = 0;
    QString description;
};

void report(const char* name, const Failure& f)
{
    ShowStatus(f.errNo, QString::fromLatin1(name) + QStringLiteral(" : ") + StatusPanel() + QLatin1Char(' ')
                            + f.description);
}

// A replay that stops: the failure on the status bar and the lamp back to white; false.
bool stopReplay(ProbeLogger& logic, const char* name, const Failure& f)
{
    report(name, f);
    logic.view.shapeStatus = kLampWhite;
    return false;
}

bool isFailureLine(const QString& line) { return line.contains(QStringLiteral("READ"), Qt::CaseInsensitive); }

// A failure line of the log goes on to the open data files and is not replayed; true when the
// line was one.
bool passOnFailureLine(ProbeLogger& logic, const QString& line)
{
    if (!isFailureLine(line))
        return false;
    if (logic.dataFiles.blDataFilesOpen)
        logic.dataFiles.writeDataLine(line, false);
    return true;
}

// The reply bytes of a block line (fields 1 up to the last but one), or why the line is not a
// block: a line of another length (cut short, or run on) or one not ended by "," (cut within its
// last field), or a field that is not a byte.
std::optional<Failure> blockOf(const QString& line, int32_t& blockNo, QByteArray& reply)
{
    if (!line.endsWith(QLatin1Char(',')) || !isBlockLineLength(line.count(QLatin1Char(','))))
        return Failure{kErrSubscript, QStringLiteral("Subscript out of range")};
    const std::optional<std::vector<int32_t>> fields = getData(line);
    if (!fields || !isBlockLineLength(qsizetype(fields->size())))
        return Failure{kErrSubscript, QStringLiteral("Subscript out of range")};
    blockNo = (*fields)[0];
    reply.clear();
    for (size_t k = 1; k < fields->size(); ++k) {
        const int32_t v = (*fields)[k];
        if (v < 0 || v > 255)
            return Failure{kErrOverflow, QStringLiteral("The number entered is too big")};
        reply.append(char(uint8_t(v)));
    }
    return std::nullopt;
}

// A line refused: its number in the log goes with the reason, so that the text is shown whole.
Failure lineFailure(qint64 lineNo, const Failure& f)
{
    return Failure{0, QStringLiteral("Line ") + QString::number(lineNo) + QStringLiteral(" is not a block: ")
                          + f.description};
}

// A header line of a raw block log: "Addr,ID,CMD,No," and the column names.
bool isHeaderLine(const QString& line) { return line.startsWith(QLatin1String("Addr,ID,CMD,No,")); }

// Reads a raw block log line by line. The header lines at its top are passed over: the log of
// "Read from SD Card" has two, that of "Get Data" none, so nothing is skipped by count.
class LogReader {
public:
    bool open(const QString& path)
    {
        file_.setFileName(path);
        if (!file_.open(QIODevice::ReadOnly | QIODevice::Text))
            return false;
        in_.setDevice(&file_);
        return true;
    }
    // The next line that is not a header line at the top; false at the end of the log.
    bool next(QString& line)
    {
        while (!in_.atEnd()) {
            line = in_.readLine();
            ++lineNo_;
            if (atTop_ && isHeaderLine(line))
                continue;
            atTop_ = false;
            return true;
        }
        return false;
    }
    void close() { file_.close(); }
    // The number of the line last read, counted from 1 with the header lines.
    qint64 lineNo() const { return lineNo_; }

private:
    QFile file_;
    QTextStream in_;
    bool atTop_ = true;
    qint64 lineNo_ = 0;
};

} // namespace

std::optional<std::vector<int32_t>> getData(const QString& line)
{
    const QStringList parts = line.split(QLatin1Char(','));
    if (parts.size() < 2)
        return std::nullopt;
    std::vector<int32_t> out;
    out.reserve(size_t(parts.size() - 1));
    for (qsizetype k = 0; k + 1 < parts.size(); ++k) {
        const double v = RoundHalfEven(LeadingNumber(parts[k]));
        out.push_back(v > 2147483647.0 ? 2147483647 : v < -2147483648.0 ? int32_t(-2147483647 - 1) : int32_t(v));
    }
    return out;
}

QString LogData2Name(const QDateTime& now)
{
    return QStringLiteral("LogData2_") + now.toString(QStringLiteral("yyMMdd")) + QLatin1Char('_')
        + now.toString(QStringLiteral("HHmmss")) + QStringLiteral(".log");
}

QString LogData2Header()
{
    return QStringLiteral("lAddr,Date,Time,Mon,Yr,Hr,Date,Sec,Min,ID,Res,H1,L1,H2,L2,H3,L3,H4,L4,H5,L5,H6,L6,H7,L7");
}

bool reArrangeFile(ProbeLogger& logic, const QString& path, const QString& folder, const QDateTime& now)
{
    logic.view.shapeStatus = kLampYellow;
    const auto fail = [&logic](const Failure& f) { return stopReplay(logic, "reArrangeFile", f); };
    LogReader log;
    if (!log.open(path))
        return fail({kErrFileNotFound, QStringLiteral("File not found")});
    QFile out(QDir(folder).filePath(LogData2Name(now)));
    if (!out.open(QIODevice::Append))
        return fail({75, QStringLiteral("Path/File access error")});
    QByteArray text = (LogData2Header() + kLineEnd).toUtf8();
    QString line;
    while (log.next(line)) {
        if (passOnFailureLine(logic, line))
            continue;
        int32_t blockNo = 0;
        QByteArray reply;
        if (const std::optional<Failure> f = blockOf(line, blockNo, reply)) {
            out.write(text);
            return fail(lineFailure(log.lineNo(), *f));
        }
        for (int i = 0; i < kSdRecordsPerBlock; ++i) {
            const std::optional<SdRecord> r = SdRecordOf(reply, i);
            if (!r)
                break;
            text += (QString::number(blockNo) + QLatin1Char(',') + r->dateText() + QLatin1Char(',') + r->timeText()
                     + QLatin1Char(',') + r->byteText() + kLineEnd)
                        .toUtf8();
        }
    }
    if (out.write(text) != text.size())
        return fail({61, QStringLiteral("Disk full")});
    out.close();
    logic.view.shapeStatus = kLampWhite;
    return true;
}

bool rdPlotData(ProbeLogger& logic, const QString& path, const std::function<bool()>& stop)
{
    logic.view.shapeStatus = kLampYellow;
    logic.resetSampleTyping();
    LogReader log;
    if (!log.open(path))
        return stopReplay(logic, "rdPlotData", {kErrFileNotFound, QStringLiteral("File not found")});
    int32_t last = 0;
    qint64 blocks = 0;
    std::optional<Failure> refused;
    bool stopped = false;
    QString line;
    while (!(stopped = stop && stop()) && log.next(line)) {
        if (passOnFailureLine(logic, line))
            continue;
        int32_t blockNo = 0;
        QByteArray reply;
        if (const std::optional<Failure> f = blockOf(line, blockNo, reply)) {
            // The blocks before the line are good: they are still reported.
            refused = lineFailure(log.lineNo(), *f);
            break;
        }
        ++blocks;
        if (blockNo > last) {
            last = blockNo;
            logic.setBoxText(QStringLiteral("txtBlockNo"), QString::number(blockNo));
            logic.manuABlockData(reply, blockNo);
        }
    }
    log.close();
    if (blocks == 0 && !stopped) {
        const Failure empty{0, QStringLiteral("The log ") + QFileInfo(path).fileName()
                                   + QStringLiteral(" holds no data.")};
        return stopReplay(logic, "rdPlotData", refused ? *refused : empty);
    }
    // The last test has no next test to write its companion rows: they are written here,
    // before its samples are averaged into the report.
    logic.dataFiles.wrDemoData();
    logic.reports.setRptData();
    QString error;
    if (!logic.reports.wrReports(0, 2, logic.dataFiles.folder, logic.dataFiles.now(), &error))
        SetStatusPanel(error);
    if (refused)
        return stopReplay(logic, "rdPlotData", *refused);
    logic.view.shapeStatus = kLampWhite;
    return true;
}

bool mnpFile(ProbeLogger& logic, const QString& path, int32_t firstBlockNo, int32_t lastBlockNo)
{
    logic.view.shapeStatus = kLampYellow;
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text)) {
        report("mnpFile", {kErrFileNotFound, QStringLiteral("File not found")});
        return false;
    }
    QTextStream in(&log);
    QStringList lines;
    while (!in.atEnd())
        lines << in.readLine();
    log.close();
    // The blocks follow the header lines, when the log has them.
    int64_t headers = 0;
    while (headers < lines.size() && isHeaderLine(lines[qsizetype(headers)]))
        ++headers;
    // Blocks beyond the end of the log are not there: the last line is not replayed again.
    for (int64_t k = firstBlockNo; k <= lastBlockNo; ++k) {
        const int64_t index = headers + (k - firstBlockNo);
        if (index >= lines.size())
            break;
        const QString& line = lines[qsizetype(index)];
        if (passOnFailureLine(logic, line))
            continue;
        int32_t blockNo = 0;
        QByteArray reply;
        if (const std::optional<Failure> f = blockOf(line, blockNo, reply)) {
            report("mnpFile", lineFailure(index + 1, *f));
            return false;
        }
        logic.manuABlockData(reply, blockNo);
    }
    SetStatusPanel(QStringLiteral("Writing the rest of data to file..."));
    logic.dataFiles.writeProbeRow(false, true);
    SetStatusPanel(QString());
    logic.view.shapeStatus = kLampWhite;
    return true;
}

std::optional<QString> rdALineFromAFile(const QString& path, int32_t lineNo)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    QTextStream in(&file);
    QString line;
    for (int32_t n = 1; n <= lineNo && !in.atEnd(); ++n)
        line = in.readLine();
    return line;
}

bool rdAllFromAFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    while (!in.atEnd())
        in.readLine();
    return true;
}

} // namespace vz::logger
