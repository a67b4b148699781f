/*
 * Runs the log from the press of the toggle to its release or to a failure. togLog_Click opens the
 * file, writes the header and then sets the flags that logging() checks. During a tick, values
 * gather in record_ and echoItems_, and they become text only when a line is written or the record
 * is asked for. Every data line goes through writeLogLine, which ends the log when a write fails.
 * stop() puts file, timer, flags and toggle back together, but leaves it to the caller to announce
 * the change.
 */
#include "diagnostics/DiagLogger.h"

#include "core/DataLogFile.h"
#include "core/Names.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "diagnostics/DiagLogicSupport.h"
#include "diagnostics/DiagRules.h"
#include "params/ParamState.h"
#include "params/ParameterScreen.h"
#include "platform/system/LocalTime.h"
#include "platform/windows/Prompts.h"

#include <QDateTime>
#include <QLocale>
#include <QPointer>

#include <array>

namespace vz::diag {

using namespace detail;

DiagLogHost::~DiagLogHost() = default;

DiagLogger::DiagLogger(DiagControls& controls, DiagLogHost& host)
    : controls_(controls)
    , host_(host)
{
    // Only set up here; togLog_Click starts it once the header is written.
    tmrFileSaved_.setSingleShot(false);
    tmrFileSaved_.setInterval(60000);
    connect(&tmrFileSaved_, &ClockTimer::timeout, this, &DiagLogger::tmrFileSaved_Timer);
}

void DiagLogger::unload()
{
    // The tag is tested as well as the file: it is set before the file dialog opens and stays set
    // when the chosen file could not be removed, and in both cases no file is open yet.
    if (controls_.logTag == QLatin1String("log") || logFile_.isOpen())
        stop();
}

void DiagLogger::startRecord()
{
    const ShellState& sh = shell();
    // Time, unit and serial number are taken now, not when the line is written. Fields and echoes
    // become empty, but echoItems_ is left alone; beginRecord clears that too.
    record_ = Record{LocalNow(), sh.glDeviceID, sh.identity.SerialNo, {}, {}};
}

QString DiagLogger::recordText() const
{
    // The system's short date and time forms.
    QString text = QLocale().toString(record_.when.date(), QLocale::ShortFormat) + QLatin1Char(';')
        + QLocale().toString(record_.when.time(), QLocale::ShortFormat) + QLatin1Char(';')
        + QString::number(record_.deviceId) + QLatin1Char(';') + record_.serialNo;
    // The start ends without ";", since each field and echo text begins with one.
    for (const RowFields& f : record_.fields)
        text += DiagLogRowFields(f.rows, f.model, f.distFactor)
            + DiagLogOutputFields(f.outputValue, f.model, f.relayOn, f.switchSpan);
    for (const EchoItem& e : record_.echoes)
        text += DiagLogEchoItem(e.secondSet, e.n, e.echo, e.distScale, e.sizeDivisor, e.gainDivisor);
    return text;
}

bool DiagLogger::logging() const
{
    // All three are needed: the shell's flag is down while the file is being reopened,
    // blLogRecords can be switched off through setRecording, and the file may have closed after a
    // failed write.
    return shell().gbDataLogOpen && blLogRecords && logFile_.isOpen();
}

std::vector<LogRow> DiagLogger::logRows()
{
    const ParamTable& t = Table();
    ParameterScreen& screen = host_.logScreen();
    // One entry for each live row, also for rows without a box, so that the index stays the row
    // number; the log's functions treat index 0 specially.
    std::vector<LogRow> rows(kLiveRows);
    for (int r = 0; r < kLiveRows; ++r) {
        LogRow& row = rows[size_t(r)];
        ParamComboBox* box = screen.cboParameter(r);
        ParamLabel* label = screen.labParameter(r);
        row.shown = box && box->Visible();
        row.distance = int(t.at(kDiagMenu, r, ParamColumn::Units).toNumber()) == 2;
        row.tableLabel = t.at(kDiagMenu, r, ParamColumn::Label).toText();
        row.caption = label ? label->Caption() : QString();
        row.text = box ? box->Text() : QString();
    }
    return rows;
}

void DiagLogger::beginRecord()
{
    startRecord();
    // Without this the echoes of the tick before would be written again.
    echoItems_.clear();
}

void DiagLogger::addRowsAndOutput(double outputValue, bool relayOn, int32_t switchSpan)
{
    // A snapshot: rows, model and factor are stored with the output, so a line written later still
    // shows the values of this moment. Each call adds another set of fields to the record.
    record_.fields.push_back({logRows(), Model(), params().gdDistFactor, outputValue, relayOn, switchSpan});
}

void DiagLogger::writeRecord()
{
    if (!logging())
        return;
    // The items are copied and stay in echoItems_, so beginRecord must run before the next
    // writeRecord, or they would appear twice.
    record_.echoes.insert(record_.echoes.end(), echoItems_.begin(), echoItems_.end());
    writeLogLine(recordText());
}

bool DiagLogger::writeLogLine(const QString& line)
{
    QString why;
    // logging() is not checked here, because the header is written before the flags are set. On
    // failure the log is already stopped and announced, so callers need only return.
    if (logFile_.writeLine(line, &why))
        return true;
    // Logging ends; the window and its poll go on.
    stop();
    SetStatusPanel(why);
    changed();
    return false;
}

void DiagLogger::stop()
{
    // Can be called in any state, also with no file open. The minute count in logFile_ is not
    // reset.
    controls_.logTag.clear();
    tmrFileSaved_.stop();
    logFile_.close();
    shell().gbDataLogOpen = false;
    blLogRecords = false;
    controls_.logPressed = false;
    controls_.logCaption = QStringLiteral("LOG");
}

void DiagLogger::togLog_Click(bool pressed)
{
    if (!pressed) {
        stop();
        changed();
        return;
    }
    // This object may be deleted while the dialog is up; after it, no member may be touched until
    // self has been checked.
    QPointer<DiagLogger> self(this);
    // No tick runs while the dialog is up; the poll resumes on every way out.
    host_.holdPoll(true);
    controls_.logPressed = true;
    controls_.logTag = QStringLiteral("log");
    controls_.logCaption = QStringLiteral("LOG");
    changed();
    const DataLogDialog dialog{QStringLiteral("Open Log File"),
                               QStringLiteral("Log Files (*.TXT)|*.txt|All Files (*.*)|*.*"), false, true};
    const std::optional<DataLogChoice> choice = ChooseDataLogFile(Prompts::instance(), dialog);
    if (self.isNull())
        return;
    host_.holdPoll(false);
    if (!choice) {
        stop();
        changed();
        return;
    }
    QString why;
    if (!RemoveChosenLogFile(*choice, &why)) {
        // The toggle stays down with no file; releasing it stops.
        Prompts::instance().message(why, Prompts::OKOnly, Prompts::Exclamation);
        changed();
        return;
    }
    // open() only appends, so an old file has to be removed before this point.
    if (!logFile_.open(choice->path, &why)) {
        stop();
        SetStatusPanel(why);
        changed();
        return;
    }
    std::vector<LogRow> rows = logRows();
    for (int r = 0; r < kLiveRows; ++r) {
        // The header lists the rows whose labels are shown.
        ParamLabel* label = host_.logScreen().labParameter(r);
        // logRows() sets shown from the value box; the header goes by the label instead.
        rows[size_t(r)].shown = label && label->Visible();
    }
    // Any tag other than exactly "20" gives ten groups.
    const int groups = controls_.echoCountTag == QLatin1String("20") ? 20 : 10;
    const int32_t model = Model();
    if (!writeLogLine(DiagLogHeader(ModelNameFromCode(model), rows, model, groups)))
        return;
    SayDataLogName(*choice);
    // The timer starts anew but the minute count runs on from an earlier log, so the first
    // reopening can come before 61 minutes have passed.
    tmrFileSaved_.start(60000);
    shell().gbDataLogOpen = true;
    blLogRecords = true;
    controls_.logCaption = QStringLiteral("End Log");
    changed();
}

void DiagLogger::tmrFileSaved_Timer()
{
    if (!logFile_.minutePassed())
        return;
    // Closed and opened again, so that what was written is on disk.
    const QString path = logFile_.path();
    logFile_.close();
    // Down while the file is closed, so logging() is false until the reopening has worked.
    // blLogRecords is not touched: recording that was paused stays paused.
    shell().gbDataLogOpen = false;
    QString why;
    if (!logFile_.open(path, &why)) {
        stop();
        SetStatusPanel(why);
    } else {
        shell().gbDataLogOpen = true;
        controls_.logCaption = QStringLiteral("End Log");
    }
    changed();
}

void DiagLogger::writeMapLine(const QString& mapText)
{
    if (!logging())
        return;
    // A row without a box leaves an empty text, which keeps the line at eleven values.
    std::array<QString, 11> boxes;
    for (int r = 0; r < 11; ++r)
        if (ParamComboBox* box = host_.logScreen().cboParameter(r))
            boxes[size_t(r)] = box->Text();
    writeLogLine(DiagLogMapLine(recordText(), boxes, mapText));
    // The record so far went out with the map line, so a new start is taken. Echo items already
    // gathered in this tick stay for the next record.
    startRecord();
}

}  // namespace vz::diag
