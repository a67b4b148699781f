/*
 * Writes totaliser readings to a text file, one line per record, with tabs or semicolons between
 * the fields. A log begins with start, which asks for the file, opens it and writes the titles;
 * after that logPollRecord or logCycle reads the unit, fills a record from the getters and appends
 * it. The open device, the separator and the running count are shared by these calls. Any failed
 * write goes through fail, which closes the log and puts the reason on the status panel, so
 * logging then needs a new start.
 */
#include "flowmeter/TotaliserLog.h"

#include "core/CoreState.h"
#include "core/Frames.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "flowmeter/FlowRegisters.h"
#include "platform/windows/Prompts.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace vz {

namespace {

constexpr int32_t kTotaliserLogLowLevelRegister = 12;
constexpr int16_t kTotaliserLogTries = 3;
const QString kLineEnd = QStringLiteral("\r\n");
const QString kNoFileText = QStringLiteral("You didn't select Log file.");
const QString kOpenFailedText = QStringLiteral("Open file to log data failed.");

// Creates the file if needed and otherwise adds to its end. Without the Text flag Qt leaves line
// ends alone, so kLineEnd reaches the file as written.
std::unique_ptr<QIODevice> openForAppending(const QString& path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        return nullptr;
    return file;
}

}  // namespace

const QString TotaliserLog::kDialogTitle = QStringLiteral("Open");
const QString TotaliserLog::kDialogFilter =
    QStringLiteral("Microsoft Excel Workbook (*.XLS)|*.xls|Text File (*.TXT)|*.txt|All File (*.*)|*.*");

TotaliserLog::TotaliserLog()
    : TotaliserLog(openForAppending)
{
}

// The opener decides what a path is written to, so a log can go to a device other than a file.
TotaliserLog::TotaliserLog(Opener opener)
    : m_opener(std::move(opener))
{
}

TotaliserLog::~TotaliserLog() = default;

QString TotaliserLog::FileNameFor(const QString& chosen)
{
    // Only the file's own name counts: a dot in a folder's name is no extension.
    const int slash = int(chosen.lastIndexOf(QLatin1Char('/')));
    // The search starts after the last slash: "D:/a.b/run" becomes "D:/a.b/run.xls". Without a
    // slash the index is -1 and the whole name is searched.
    if (chosen.indexOf(QLatin1Char('.'), slash + 1) >= 0)
        return chosen;
    return chosen + QStringLiteral(".xls");
}

// Looks at the last three letters in either case, so a name ending in .xlsx gets semicolons.
bool TotaliserLog::IsTabSeparated(const QString& path)
{
    return path.trimmed().endsWith(QStringLiteral("xls"), Qt::CaseInsensitive);
}

// The titles stand in the same order as the fields in RecordLine; change both together or the
// columns shift.
QString TotaliserLog::HeaderLine(QChar separator)
{
    static const QStringList titles = {
        QStringLiteral("No."), QStringLiteral("Confirm(m)"), QStringLiteral("Head(m)"),
        QStringLiteral("PrevDate(dd/mm/yy)"), QStringLiteral("PrevTime"), QStringLiteral("NewDate(dd/mm/yy)"),
        QStringLiteral("NewTime"), QStringLiteral("PrevFlow(L/S)"), QStringLiteral("NewFlow(L/S)"),
        QStringLiteral("TotaliserRst(L)"), QStringLiteral("TotaliserMst(L)")};
    return titles.join(separator);
}

// Lengths come in millimetres and flows and totals in tenths. With a low level of 5000 and a cDist
// of 1000, the line shows 1.000 for Confirm and 4.000 for Head; a flow of 120 shows as 12.0.
QString TotaliserLog::RecordLine(const TotaliserRecord& r, QChar separator)
{
    const QString metres = QStringLiteral("0.000");
    const QString litres = QStringLiteral("0.0");
    const QStringList fields = {
        FormatGeneral(r.count),
        FormatPicture(r.cDist / 1000, metres),
        FormatPicture((r.lowLevel - r.cDist) / 1000, metres),
        r.prevDate,
        r.prevTime,
        r.newDate,
        r.newTime,
        FormatPicture(r.prevFlow / 10, litres),
        FormatPicture(r.newFlow / 10, litres),
        FormatPicture(r.totaliserRst / 10, litres),
        FormatPicture(r.totaliserMst / 10, litres)};
    return fields.join(separator);
}

bool TotaliserLog::start(Prompts& prompts)
{
    // Ends a log that is still open, so a cancelled dialog also leaves logging off.
    stop();
    for (;;) {
        // The log is usually a new file: the dialog takes a name that is not there yet.
        const QString chosen = prompts.openOrNewFile(kDialogTitle, kDialogFilter).trimmed();
        if (chosen.isEmpty()) {
            fail(kNoFileText);
            return false;
        }
        const QString path = FileNameFor(chosen);
        bool replace = false;
        if (QFileInfo::exists(path)) {
            const Prompts::Result answer = prompts.message(QStringLiteral("Replace existing file - ") + path + QStringLiteral("?"),
                                                           Prompts::YesNoCancel, Prompts::Question);
            // Cancel goes back to the file dialog; No keeps the file and appends a new title line
            // and records to it.
            if (answer == Prompts::Cancel)
                continue;
            replace = answer == Prompts::Yes;
        }
        // The default opener appends, so replacing a file means removing it first.
        if (replace && !QFile::remove(path)) {
            fail(kOpenFailedText);
            return false;
        }
        m_device = m_opener(path);
        if (!m_device) {
            fail(kOpenFailedText);
            return false;
        }
        m_path = path;
        m_separator = IsTabSeparated(path) ? QLatin1Char('\t') : QLatin1Char(';');
        // Numbering starts again for each log, even when the file already holds records; the first
        // record is number 1.
        m_count = 0;
        return writeLine(HeaderLine(m_separator));
    }
}

// Does nothing harmful when no log is open, which lets start and fail call it at any time.
void TotaliserLog::stop()
{
    if (m_device)
        m_device->close();
    m_device.reset();
}

void TotaliserLog::fail(const QString& text)
{
    stop();
    SetStatusPanel(text);
}

bool TotaliserLog::writeLine(const QString& line)
{
    if (!m_device)
        return false;
    // The length is compared in encoded bytes, since the local encoding may need more than one
    // byte for a character.
    const QByteArray bytes = (line + kLineEnd).toLocal8Bit();
    bool ok = m_device->write(bytes) == bytes.size();
    // Flushing after each line brings a write error out now, not at some later record. The flush
    // stands before "&& ok" so that it runs even after a short write.
    if (auto* file = qobject_cast<QFile*>(m_device.get()))
        ok = file->flush() && ok;
    if (!ok)
        fail(kOpenFailedText);
    return ok;
}

// Takes the values as the getters give them at this moment, so both callers do their reads first.
TotaliserRecord TotaliserLog::recordFromGetters(double lowLevelMm) const
{
    TotaliserRecord r;
    r.count = m_count;
    r.cDist = GetCDist();
    r.lowLevel = lowLevelMm;
    r.prevDate = GetPrevDate();
    r.prevTime = GetPrevTime();
    r.newDate = GetNewDate();
    r.newTime = GetNewTime();
    r.prevFlow = GetPrevFlow();
    r.newFlow = GetNewFlow();
    r.totaliserRst = GetTotaliserRst();
    r.totaliserMst = GetTotaliserMst();
    return r;
}

// Counts and writes a line on each call while logging, whatever the two reads return; logCycle
// skips the line when the record cannot be read.
bool TotaliserLog::logPollRecord(double lowLevelMm)
{
    if (!isLogging())
        return false;
    m_count += 1;
    ReadDeviceDateTime(RegClockNow, QStringLiteral("current date and time"), true);
    ReadRtcRamRecord();
    SetStatusPanel(QStringLiteral("Logging Totaliser ") + FormatGeneral(m_count) + QStringLiteral("..."));
    return writeLine(RecordLine(recordFromGetters(lowLevelMm), m_separator));
}

bool TotaliserLog::logCycle(TotaliserLowLevel& lowLevel)
{
    if (!isLogging())
        return false;
    // The low level is read once and kept by the caller. After a failed read the flag stays false,
    // so the next cycle tries again, and this record uses the value already there.
    if (!lowLevel.read) {
        // Bytes 3 and 4 of the reply are used below, so it must hold at least five.
        if (ReadRegistersRetry(shell().glDeviceID, kTotaliserLogLowLevelRegister, 1, kTotaliserLogTries, GetRetryWait())
            && core().gbyRxBuf.size() >= 5) {
            lowLevel.mm = MakeWord(uint8_t(core().gbyRxBuf[3]), uint8_t(core().gbyRxBuf[4]));
            lowLevel.read = true;
        } else {
            AppendStatusPanel(QStringLiteral("Read low level failed."));
        }
    }
    if (!ReadDeviceDateTime(RegClockNow, QStringLiteral("current date and time"), true))
        AppendStatusPanel(QStringLiteral("Burst read new date and time failed."));
    if (!ReadRtcRamRecord()) {
        SetStatusPanel(QStringLiteral("Burst read flow failed"));
        // True keeps the log going: this cycle adds no line and leaves the count alone, so the
        // numbers in the file have no gap.
        return true;
    }
    m_count += 1;
    SetStatusPanel(QStringLiteral("Logging Totaliser ") + FormatGeneral(m_count) + QStringLiteral("..."));
    return writeLine(RecordLine(recordFromGetters(lowLevel.mm), m_separator));
}

}  // namespace vz
