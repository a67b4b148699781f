// The diagnostics log: "Log" pressed and released, the record of each tick, and the file
// closed and opened again every minute.

#include "diagnostics/DiagnosticsLogic.h"

#include "diagnostics/DiagLogicSupport.h"
#include "core/CoreState.h"
#include "core/DataLogFile.h"
#include "core/EntryFilters.h"
#include "core/FormRegistry.h"
#include "core/Exchange.h"
#include "core/Frames.h"
#include "core/LeadingNumber.h"
#include "core/Names.h"
#include "core/NumberFormat.h"
#include "core/RegisterAccess.h"
#include "core/ShellState.h"
#include "core/Status.h"
#include "core/Timing.h"
#include "core/UnitTables.h"
#include "db/ReferenceData.h"
#include "diagnostics/MapStore.h"
#include "flowmeter/FlowPanel.h"
#include "params/DeviceList.h"
#include "params/Pause.h"
#include "params/ParamState.h"
#include "params/ParameterIO.h"
#include "params/ParameterScreen.h"
#include "params/RegisterMap.h"
#include "params/SwitchRegisters.h"
#include "platform/Prompts.h"
#include "platform/SettingsStore.h"
#include "platform/StatusSink.h"
#include "shell/Identification.h"
#include "shell/MainControls.h"
#include "shell/MainShell.h"
#include "shell/ProgramLog.h"
#include "shell/SensorNumber.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cmath>

#include <exception>

namespace vz::diag {

using namespace detail;

// ---- The diagnostics log

QString DiagnosticsLogic::recordStart() const
{
    // Read once, so that date and time belong to the same moment; two readings around midnight
    // could pair the old date with the new time.
    const QDateTime when = QDateTime::currentDateTime();
    const ShellState& sh = shell();
    // The system's short date and time forms.
    return QLocale().toString(when.date(), QLocale::ShortFormat) + QLatin1Char(';')
        + QLocale().toString(when.time(), QLocale::ShortFormat) + QLatin1Char(';') + QString::number(sh.glDeviceID)
        + QLatin1Char(';') + sh.identity.SerialNo;
}

bool DiagnosticsLogic::logging() const
{
    // The shell's flag says that a log is under way, blLogRecords that records are wanted, and
    // isOpen() that there is a file to take them. Any one of them being false keeps map lines out
    // of the file.
    return shell().gbDataLogOpen && blLogRecords && logFile_.isOpen();
}

std::vector<LogRow> DiagnosticsLogic::logRows()
{
    const ParamTable& t = Table();
    ParameterScreen& screen = view_.screen();
    // The vector has kLiveRows entries whatever the screen holds. A row without a box counts as
    // not shown and has an empty text, so the rows after it keep their numbers.
    std::vector<LogRow> rows(kLiveRows);
    for (int r = 0; r < kLiveRows; ++r) {
        LogRow& row = rows[size_t(r)];
        ParamComboBox* box = screen.cboParameter(r);
        ParamLabel* label = screen.labParameter(r);
        row.shown = box && box->Visible();
        // The unit code is cut to a whole number before the comparison; code 2 makes the row a
        // distance, which is logged in metres under its table label.
        row.distance = int(t.at(kDiagMenu, r, ParamColumn::Units).toNumber()) == 2;
        row.tableLabel = t.at(kDiagMenu, r, ParamColumn::Label).toText();
        row.caption = label ? label->Caption() : QString();
        row.text = box ? box->Text() : QString();
    }
    return rows;
}

void DiagnosticsLogic::appendRowsToRecord()
{
    // Both parts begin with ";", so gsLogRecord must already hold the text of recordStart(). The
    // values are turned into text here, and later changes to the rows or the output do not reach
    // this record.
    gsLogRecord += DiagLogRowFields(logRows(), Model(), params().gdDistFactor)
        + DiagLogOutputFields(OutputValue, Model(), RelayOn, SwitchSpan);
}

bool DiagnosticsLogic::writeLogLine(const QString& line)
{
    QString why;
    // writeLine has closed the file by the time it returns false; stopLog() then brings the flags,
    // the timer and the toggle into line with that.
    if (logFile_.writeLine(line, &why))
        return true;
    // Logging ends; the window and its poll go on.
    stopLog();
    SetStatusPanel(why);
    changed();
    return false;
}

void DiagnosticsLogic::stopLog()
{
    // Resets everything togLog_Click sets for a running log. It does not call changed(), so each
    // caller does that after its own last change to the controls or the status text.
    controls_.logTag.clear();
    tmrFileSaved_.stop();
    logFile_.close();
    shell().gbDataLogOpen = false;
    blLogRecords = false;
    controls_.logPressed = false;
    controls_.logCaption = QStringLiteral("LOG");
}

void DiagnosticsLogic::togLog_Click(bool pressed)
{
    if (!pressed) {
        stopLog();
        changed();
        return;
    }
    // Tells after the dialog whether this object still exists. If it does not, the method returns
    // without touching a member.
    QPointer<DiagnosticsLogic> self(this);
    // No tick runs while the dialog is up; the poll resumes on every way out.
    DiagTimerWait = true;
    // Toggle and tag show "pressed" before a file is chosen; a cancelled dialog takes both back
    // through stopLog().
    controls_.logPressed = true;
    controls_.logTag = QStringLiteral("log");
    controls_.logCaption = QStringLiteral("LOG");
    changed();
    const DataLogDialog dialog{QStringLiteral("Open Log File"),
                               QStringLiteral("Log Files (*.TXT)|*.txt|All Files (*.*)|*.*"), false, true};
    const std::optional<DataLogChoice> choice = ChooseDataLogFile(Prompts::instance(), dialog);
    if (self.isNull())
        return;
    // Cleared before the choice is looked at, so that a cancelled dialog, a failed removal and a
    // failed opening all leave the poll free to run.
    DiagTimerWait = false;
    if (!choice) {
        stopLog();
        changed();
        return;
    }
    QString why;
    // Must come before open(), which appends to whatever the file holds.
    if (!RemoveChosenLogFile(*choice, &why)) {
        // The toggle stays down with no file; releasing it stops.
        Prompts::instance().message(why, Prompts::OKOnly, Prompts::Exclamation);
        changed();
        return;
    }
    if (!logFile_.open(choice->path, &why)) {
        stopLog();
        SetStatusPanel(why);
        changed();
        return;
    }
    // Taken after the dialog, so the header describes the rows as they are now and not as they
    // were when the toggle was pressed.
    std::vector<LogRow> rows = logRows();
    for (int r = 0; r < kLiveRows; ++r) {
        // The header lists the rows whose labels are shown.
        ParamLabel* label = view_.screen().labParameter(r);
        rows[size_t(r)].shown = label && label->Visible();
    }
    const int groups = controls_.echoCountTag == QLatin1String("20") ? 20 : 10;
    // Written while gbDataLogOpen and blLogRecords are not yet set by this method, so the header
    // comes before any record of this log. If it fails, writeLogLine has already stopped the log
    // and shown the reason.
    if (!writeLogLine(DiagLogHeader(ModelNameFromCode(Model()), rows, Model(), groups)))
        return;
    tmrFileSaved_.start(60000);
    shell().gbDataLogOpen = true;
    blLogRecords = true;
    controls_.logCaption = QStringLiteral("End Log");
    changed();
}

void DiagnosticsLogic::tmrFileSaved_Timer()
{
    // The timer fires each minute, but the file is reopened only on the 61st, so about once an
    // hour.
    if (!logFile_.minutePassed())
        return;
    // Closed and opened again, so that what was written is on disk.
    const QString path = logFile_.path();
    logFile_.close();
    shell().gbDataLogOpen = false;
    QString why;
    // open() appends, so the lines already written stay and no second header is needed. If it
    // fails, the log ends here with the reason on the status panel.
    if (!logFile_.open(path, &why)) {
        stopLog();
        SetStatusPanel(why);
    } else {
        shell().gbDataLogOpen = true;
        controls_.logCaption = QStringLiteral("End Log");
    }
    changed();
}


void DiagnosticsLogic::mapEchoesRead(const QString& mapText)
{
    if (!logging())
        return;
    // Boxes 0 to 10 only; a missing box leaves an empty field.
    std::array<QString, 11> boxes;
    for (int r = 0; r < 11; ++r)
        if (ParamComboBox* box = view_.screen().cboParameter(r))
            boxes[size_t(r)] = box->Text();
    writeLogLine(DiagLogMapLine(gsLogRecord, boxes, mapText));
    // The old record has gone out as the front part of the map line. Starting afresh keeps its
    // fields from being written a second time.
    gsLogRecord = recordStart();
}

}  // namespace vz::diag
